-- The peer of particle_bench in LOVE 11: one ParticleSystem of 2,000 sprites
-- of 16 x 16 pixels at 800 x 600, kept full. Each frame times the update and
-- the draw (flushed and finished by reading one pixel back), then prints
-- "LOVE_PROCESS_MS <median>", "LOVE_DRAW_MS <median>" and quits.

local frames = tonumber(arg[2]) or 300
local ps
local process_times, draw_times = {}, {}
local canvas

function love.load()
	local data = love.image.newImageData(16, 16)
	data:mapPixel(function() return 0.2, 0.4, 0.6, 1 end)
	local image = love.graphics.newImage(data)
	ps = love.graphics.newParticleSystem(image, 2000)
	ps:setParticleLifetime(50 / 60)
	ps:setEmissionRate(2000 / (50 / 60))
	ps:setEmissionArea("uniform", 300, 200)
	ps:setLinearAcceleration(0, -20, 0, 20)
	ps:setSpeed(20, 60)
	ps:setSpread(2 * math.pi)
	ps:setColors(1, 1, 1, 1, 1, 1, 1, 0)
	for _ = 1, 60 do
		ps:update(1 / 60)
	end
	canvas = love.graphics.newCanvas(800, 600)
end

local function median(t)
	table.sort(t)
	return t[math.floor(#t / 2) + 1]
end

function love.update()
	local start = love.timer.getTime()
	ps:update(1 / 60)
	process_times[#process_times + 1] = (love.timer.getTime() - start) * 1000
end

function love.draw()
	local start = love.timer.getTime()
	love.graphics.setCanvas(canvas)
	love.graphics.clear(0, 0, 0, 1)
	love.graphics.draw(ps, 400, 300)
	love.graphics.setCanvas()
	-- Reading a pixel back waits for the drawing to finish.
	canvas:newImageData(1, 1, 0, 0, 1, 1)
	draw_times[#draw_times + 1] = (love.timer.getTime() - start) * 1000
	if #draw_times >= frames then
		print(string.format("LOVE_PROCESS_MS %.4f", median(process_times)))
		print(string.format("LOVE_DRAW_MS %.4f", median(draw_times)))
		print(string.format("LOVE_PARTICLES %d", ps:getCount()))
		love.event.quit()
	end
end
