-- The Lua side of formula_vs_lua: the same eight workloads as the formula
-- texts in formula_vs_lua.cpp, on the same inputs, each written as a Lua
-- programmer would. Prints one line per workload:
--   <name> <best seconds per run> <result checksum>
-- Runs under Lua 5.4 and LuaJIT alike.
--   lua5.4 formula_vs_lua.lua [seconds per workload = 1] [workload]

local budget = tonumber(arg[1]) or 1.0
local only = arg[2]
local N = 100000

-- The inputs: 0 .. N-1 in order, and shuffled with the generator the C++
-- side uses (a 31-bit linear congruential one, Fisher-Yates from the top).
local ints = {}
for i = 1, N do ints[i] = i - 1 end
local shuffled = {}
for i = 1, N do shuffled[i] = i - 1 end
local seed = 1
for i = N, 2, -1 do
	seed = (seed * 1103515245 + 12345) % 2147483648
	local j = seed % i + 1
	shuffled[i], shuffled[j] = shuffled[j], shuffled[i]
end
local strings = {}
for i = 1, N do strings[i] = tostring(i - 1) end

local function map(list, f)
	local out = {}
	for i = 1, #list do out[i] = f(list[i]) end
	return out
end

local function filter(list, keep)
	local out, n = {}, 0
	for i = 1, #list do
		local v = list[i]
		if keep(v) then n = n + 1; out[n] = v end
	end
	return out
end

local function fib(n)
	if n < 2 then return n end
	return fib(n - 1) + fib(n - 2)
end

-- At least three runs, unless one run alone outlasts the budget. The
-- collector stays out of the timed section, as the C++ side releases its
-- result only after its clock stops: it collects before each run and is
-- stopped while the run is timed.
local function measure(name, run)
	local best, spent, runs, result = math.huge, 0, 0, nil
	while (runs < 3 and spent < 3 * budget) or spent < budget do
		collectgarbage("collect")
		collectgarbage("stop")
		local start = os.clock()
		result = run()
		local t = os.clock() - start
		collectgarbage("restart")
		spent, runs = spent + t, runs + 1
		if t < best then best = t end
	end
	print(string.format("%s %.9f %d", name, best, result))
end

local workloads = {
	{"fib", function() return fib(25) end},
	{"map_filter", function()
		local kept = filter(map(ints, function(v) return v * 3 end), function(v) return v % 2 == 0 end)
		return #kept
	end},
	{"sort", function()
		local copy = {}
		for i = 1, N do copy[i] = shuffled[i] end
		table.sort(copy, function(a, b) return a > b end)
		return copy[1] * N + copy[N]
	end},
	{"sort_general", function()
		local copy = {}
		for i = 1, N do copy[i] = shuffled[i] end
		table.sort(copy, function(a, b) return -a < -b end)
		return copy[1] * N + copy[N]
	end},
	{"map_build_read", function()
		local m = {}
		for i = 0, 9999 do m[i] = i * 2 end
		local sum = 0
		for i = 0, 9999 do sum = sum + m[i] end
		return sum
	end},
	{"interpolation", function()
		local out = {}
		for i = 1, N do
			local v = ints[i]
			out[i] = "item " .. v .. ": " .. v * 2
		end
		local length = 0
		for i = 1, N do length = length + #out[i] end
		return length
	end},
	{"string_build", function()
		local parts = {}
		for i = 1, N do parts[i] = tostring(ints[i]) end
		return #table.concat(parts)
	end},
	{"sum_strings", function()
		return #table.concat(strings)
	end},
}

for _, w in ipairs(workloads) do
	local name, run = w[1], w[2]
	if only == nil or only == name then
		measure(name, run)
	end
end
