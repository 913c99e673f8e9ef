-- The level cycle of level_cycle_bench written for LOVE: 1,000 objects
-- (or as many as the second argument says; their positions repeat every
-- 1,000) whose process handler counts in its vars and jumps when it stands,
-- with gravity and pixel-by-pixel movement against a grid of 32 x 32 tiles,
-- and 50 solid movers pacing the floor that turn at walls and at each other.
-- Prints "LOVE_US_PER_CYCLE <microseconds>" and quits. A third argument
-- "interpreted" turns LuaJIT's compiler off; "heap" instead prints
-- "LUA_HEAP_BYTES <bytes>", the heap a second set of that many objects takes
-- once the first is made. plain_lua.lua runs the same file under a Lua
-- without LOVE.
--
--   love <this folder> <cycles> <objects> [interpreted | heap]

local W, H, TILE = 6400, 640, 32
local cols, rows = W / TILE, H / TILE
local solid_tiles = {}
for c = 0, cols - 1 do
	solid_tiles[(rows - 1) * cols + c] = true
end
for r = 0, rows - 1 do
	solid_tiles[r * cols] = true
	solid_tiles[r * cols + cols - 1] = true
end

local function solid(x, y)
	if x < 0 or y < 0 or x >= W or y >= H then
		return false
	end
	return solid_tiles[math.floor(y / TILE) * cols + math.floor(x / TILE)] == true
end

-- An object's feet are at (x + 16, y + 32); its sides at x + 4 and x + 27.
local function standing(o)
	return solid(o.x + 16, o.y + 32)
end

local movers = {}

local function blocked_by_mover(self, x)
	for i = 1, #movers do
		local m = movers[i]
		if m ~= self and x + 27 >= m.x + 4 and x + 4 <= m.x + 27 and self.y + 31 >= m.y and self.y <= m.y + 31 then
			return true
		end
	end
	return false
end

local function process_handler(o)
	o.vars.n = o.vars.n + 1
	if standing(o) then
		o.vy = -600
	end
end

local function move(o, is_mover)
	-- Velocities in 1/100 pixel, as the engine keeps them.
	o.vy = o.vy + 80
	o.ry = o.ry + o.vy
	local dy = (o.ry - o.ry % 100) / 100
	o.ry = o.ry % 100
	local step = dy < 0 and -1 or 1
	for _ = 1, math.abs(dy) do
		if step > 0 and standing(o) then
			o.vy = 0
			o.ry = 0
			break
		end
		o.y = o.y + step
	end
	o.rx = o.rx + o.vx
	local dx = (o.rx - o.rx % 100) / 100
	o.rx = o.rx % 100
	step = dx < 0 and -1 or 1
	for _ = 1, math.abs(dx) do
		local side = step > 0 and o.x + 28 or o.x + 3
		if solid(side, o.y + 16) or (is_mover and blocked_by_mover(o, o.x + step)) then
			o.vx = -o.vx
			break
		end
		o.x = o.x + step
	end
end

local objects = {}

local function make_scripted(count)
	for i = 0, count - 1 do
		local speed = (i % 3 ~= 0) and 0 or ((i % 2 == 0) and 100 or -100)
		objects[#objects + 1] = {x = 40 + math.floor((i % 1000) * 63 / 10), y = 300 + (i % 7) * 32, vx = speed, vy = 0,
			rx = 0, ry = 0, vars = {n = 0}, handler = process_handler}
	end
end

local function make_objects(count)
	make_scripted(count)
	for k = 0, 49 do
		movers[#movers + 1] = {x = 60 + k * 125, y = 576, vx = (k % 2 == 0) and 200 or -200, vy = 0, rx = 0, ry = 0,
			vars = {n = 0}}
	end
end

local function cycle()
	for i = 1, #objects do
		local o = objects[i]
		o.handler(o)
		move(o, false)
	end
	for i = 1, #movers do
		move(movers[i], true)
	end
end

function love.load(args)
	local cycles = tonumber(args[1]) or 200
	make_objects(tonumber(args[2]) or 1000)
	if args[3] == "heap" then
		collectgarbage("collect")
		local before = collectgarbage("count")
		make_scripted(tonumber(args[2]) or 1000)
		collectgarbage("collect")
		print(string.format("LUA_HEAP_BYTES %.0f", (collectgarbage("count") - before) * 1024))
		love.event.quit()
		return
	end
	if args[3] == "interpreted" and jit then
		jit.off()
	end
	for _ = 1, 100 do
		cycle()
	end
	local best = math.huge
	for _ = 1, 3 do
		local start = os.clock()
		for _ = 1, cycles do
			cycle()
		end
		best = math.min(best, (os.clock() - start) / cycles)
	end
	print(string.format("LOVE_US_PER_CYCLE %.1f", best * 1e6))
	love.event.quit()
end
