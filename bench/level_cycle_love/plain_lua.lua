-- Runs main.lua beside it under a plain Lua interpreter, with just enough of
-- LOVE for it: "lua5.4 plain_lua.lua <cycles> <objects> [heap]".
love = {event = {quit = function() end}}
local dir = arg[0]:match("^(.*)/") or "."
dofile(dir .. "/main.lua")
love.load({arg[1], arg[2], arg[3]})
