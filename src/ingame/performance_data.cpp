/*
 * Holds the latest frame figures and offers the integer ones to scripts by name. set_current
 * replaces a shared, reference-counted copy, while get_inputs lists the names that get_value
 * answers to.
 */
#include "ingame/performance_data.hpp"

#include <boost/intrusive_ptr.hpp>

#include "core/reference_counted_object.hpp"
#include "values/variant.hpp"

namespace
{
boost::intrusive_ptr<performance_data> &current_data()
{
	static boost::intrusive_ptr<performance_data> data;
	return data;
}

// The order must match the values array in get_value, which pairs the two by index. The text
// member is not listed, so scripts cannot read it by name.
const char *const FIELDS[] = {"fps", "cycles_per_second", "delay", "draw", "process", "flip", "cycle", "nevents"};
} // namespace

performance_data::performance_data(int fps, int cycles_per_second, int delay, int draw, int process, int flip,
                                   int cycle, int nevents, const std::string &text)
    : fps(fps), cycles_per_second(cycles_per_second), delay(delay), draw(draw), process(process), flip(flip),
      cycle(cycle), nevents(nevents), text(text)
{
}

void performance_data::set_current(const performance_data &d)
{
	// Copies the fields, so d may be a local variable of the caller.
	current_data().reset(new performance_data(d.fps, d.cycles_per_second, d.delay, d.draw, d.process, d.flip, d.cycle,
	                                          d.nevents, d.text));
}

performance_data *performance_data::current()
{
	// Valid until the next set_current, unless the caller takes a reference of its own.
	return current_data().get();
}

void performance_data::get_inputs(std::vector<game_logic::callable_input> *inputs) const
{
	for(const char *name : FIELDS) {
		game_logic::callable_input input;
		input.name = name;
		inputs->push_back(input);
	}
}

variant performance_data::get_value(const std::string &key) const
{
	// Same order as FIELDS: "delay" matches at index 2 and returns the third value.
	const int values[] = {fps, cycles_per_second, delay, draw, process, flip, cycle, nevents};
	for(size_t i = 0; i != sizeof(values) / sizeof(values[0]); ++i) {
		if(key == FIELDS[i]) {
			return variant(values[i]);
		}
	}
	return variant();
}
