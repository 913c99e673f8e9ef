-- The bundled game's title screen drawn by LOVE from the same images: the
-- sky, the far hills, the title, the ground row of grass over dirt and the
-- hero, for the start-up benchmark. It draws until it is ended.
local images = "../../modules/tarnwick/images/"
local tiles, title, hero, hills, grass, dirt, stand

local function load_image(name)
	local file = assert(io.open(images .. name, "rb"))
	local data = file:read("*a")
	file:close()
	local image = love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(data, name)))
	image:setFilter("nearest", "nearest")
	return image
end

function love.load()
	tiles = load_image("tiles/tiles.png")
	title = load_image("backgrounds/title.png")
	hero = load_image("characters/tarnwick-spritesheet1.png")
	hills = load_image("backgrounds/hills.png")
	grass = love.graphics.newQuad(0, 0, 16, 16, tiles:getDimensions())
	dirt = love.graphics.newQuad(16, 0, 16, 16, tiles:getDimensions())
	stand = love.graphics.newQuad(0, 0, 32, 32, hero:getDimensions())
end

function love.draw()
	love.graphics.clear(0x78 / 255, 0xaa / 255, 0xeb / 255)
	for x = 0, 800, 256 do
		love.graphics.draw(hills, x, 400, 0, 2, 2)
	end
	love.graphics.draw(title, 208, 96, 0, 2, 2)
	for col = 0, 24 do
		love.graphics.draw(tiles, grass, col * 32, 512, 0, 2, 2)
		love.graphics.draw(tiles, dirt, col * 32, 544, 0, 2, 2)
		love.graphics.draw(tiles, dirt, col * 32, 576, 0, 2, 2)
	end
	love.graphics.draw(hero, stand, 48, 448, 0, 2, 2)
end
