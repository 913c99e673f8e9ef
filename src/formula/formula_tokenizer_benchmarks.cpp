// Built-in benchmark of tokenizing object-script source, run by "--benchmarks".

#include "formula/formula_tokenizer.hpp"

#include <cstdint>
#include <string>

#include "core/test_registry.hpp"

namespace
{
using namespace formula_tokenizer;

// Object-script source of the kind the engine tokenizes most.
const char BENCH_SOURCE[] = R"(
#the walking and running logic of a small creature#
def choose_animation(obj, speed)
	if(speed > 8, 'run',
	   if(speed > 0, 'walk',
	      if(obj.is_standing, 'stand', 'fall')));
def next_animation(obj)
	choose(['stand', 'stand_blink', 'stand_look', 'stand_scratch', 'stand_yawn']);
def on_collide_side(obj, collide_with)
	if(collide_with.type = 'spike', [set(obj.hitpoints, obj.hitpoints - 1),
	   set(obj.velocity_x, -obj.velocity_x * 2)],
	   set(obj.velocity_x, 0));
#the jump is stronger while the button is held#
def jump_power(obj, held_frames)
	max(400, 900 - held_frames * 25) where held_frames = min(20, obj.cycle - obj.jump_start);
def on_process(obj)
	[if(obj.ctrl_left, set(obj.facing, -1)),
	 if(obj.ctrl_right, set(obj.facing, 1)),
	 if(obj.ctrl_jump and obj.is_standing, [set(obj.velocity_y, -jump_power(obj, 0)),
	    set(obj.animation, 'jump'), set(obj.jump_start, obj.cycle)]),
	 if(obj.velocity_y > 0 and not obj.is_standing, set(obj.animation, 'fall'))];
def hurt_animations(obj)
	['hurt', 'hurt_back', 'hurt_spin', 'die', 'die_burn', 'die_freeze'];
def score_for(kind)
	switch(kind, 'coin', 10, 'gem', 50, 'heart', 0, 'key', 100, 1);
#collect an item, play its sound and add the score#
def collect(obj, item)
	[add(obj.score, score_for(item.type)),
	 set(obj.items, obj.items + [item.type]),
	 play_sound('pickup_' + item.type + '.wav'),
	 fire_event(item, 'collected')];
def on_create(obj)
	[set(obj.hitpoints, 3), set(obj.score, 0), set(obj.items, []),
	 set(obj.animation, next_animation(obj)), set(obj.jump_start, 0)];
def on_end_anim(obj)
	if(obj.animation in ['stand', 'stand_blink', 'stand_look', 'stand_scratch', 'stand_yawn'],
	   set(obj.animation, next_animation(obj)),
	   if(obj.animation in hurt_animations(obj), set(obj.animation, 'stand'),
	      set(obj.animation, choose_animation(obj, abs(obj.velocity_x) / 100))));
#distances are measured from the centres of the two objects#
def distance(a, b)
	sqrt((a.mid_x - b.mid_x)^2 + (a.mid_y - b.mid_y)^2);
def nearest(obj, others)
	choose(others, -distance(obj, value));
def on_timer(obj)
	[if(obj.hitpoints <= 0, [set(obj.animation, 'die'), fire_event(obj, 'died')]),
	 if(1d6 = 6 and obj.animation = 'stand', set(obj.animation, 'stand_blink')),
	 if(size(obj.items) >= 10, [set(obj.items, []), add(obj.hitpoints, 1)])];
def on_enter_water(obj)
	[set(obj.animation, 'swim'), set(obj.velocity_y, obj.velocity_y / 4),
	 play_sound('splash.wav'), spawn('bubbles', obj.mid_x, obj.y, obj.facing)];
def follow(obj, target)
	if(target != null and distance(obj, target) < 300,
	   set(obj.velocity_x, sign(target.mid_x - obj.mid_x) * 200), set(obj.velocity_x, 0));
def animations()
	['stand', 'walk', 'run', 'jump', 'fall', 'swim', 'hurt', 'die', 'crouch', 'lookup',
	 'slide', 'climb', 'push', 'attack', 'attack_up', 'attack_down', 'celebrate'];
)";

// Cuts the whole sample from start to end once per iteration. The sample has to stay free of
// lexical faults, since a token_error would leave the loop halfway.
BENCHMARK(tokenizer_bench)
{
	// The tokenizer works on std::string iterators, so the array is copied into a string, once and
	// outside the loop. The string has to outlive the tokens, which point into it, and as it is
	// const, begin() gives the iterator type that get_token takes.
	const std::string text(BENCH_SOURCE);
	int64_t tokens = 0;
	while(benchmark_iterations--) {
		// The loop has no step of its own because get_token moves i. It ends because a token takes
		// at least one character and none runs past text.end().
		for(iterator i = text.begin(); i != text.end();) {
			// Adds up token kinds, not a count of tokens: "1d6" adds 4 for the integer, 0 for the
			// operator and 4 again, 8 in all. The sum goes on across iterations, hence the 64-bit
			// type.
			tokens += get_token(i, text.end()).type;
		}
	}
	// Hands the sum on, so that the tokenizing has a result that is used and the compiler has less
	// ground to drop the loop.
	test::benchmark_sink(tokens);
}
} // namespace
