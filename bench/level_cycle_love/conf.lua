-- Headless: no window, no drawing, no sound.
function love.conf(t)
	t.window = nil
	t.modules.window = false
	t.modules.graphics = false
	t.modules.audio = false
	t.modules.sound = false
	t.modules.joystick = false
	t.modules.physics = false
end
