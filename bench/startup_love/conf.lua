-- An 800 x 600 window, nothing else: the start-up benchmark's LOVE title.
function love.conf(t)
	t.window.width = 800
	t.window.height = 600
	t.window.title = "Tarnwick (LOVE)"
	t.modules.audio = false
	t.modules.sound = false
	t.modules.joystick = false
	t.modules.physics = false
end
