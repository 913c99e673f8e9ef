# The bundled game's title screen in Godot 3 with plain shapes: the sky
# (the clear colour), the hills, the ground row of grass over dirt and the
# hero, for the start-up benchmark. It draws until it is ended.
extends Node2D

func _draw():
	draw_rect(Rect2(0, 430, 800, 82), Color8(90, 150, 110))
	for col in range(25):
		draw_rect(Rect2(col * 32, 512, 32, 8), Color8(88, 170, 60))
		draw_rect(Rect2(col * 32, 520, 32, 88), Color8(132, 88, 52))
	draw_rect(Rect2(66, 458, 28, 54), Color8(40, 140, 90))
	draw_circle(Vector2(82, 468), 12, Color8(250, 212, 170))
