/*
 * Supplies the default hooks of formula nodes, guards the native stack, manages the storage of
 * command entries and turns source ranges into error text. Until a thread's stack is measured its
 * floor lies above every frame address, so the first stack check there lands in stack_exhausted,
 * which measures and normally returns. The execute defaults all come down to execute. Error
 * locations depend on set_debug_info having stored the text and range beforehand.
 */
#include "formula/formula_expression.hpp"

#include <pthread.h>

#include <algorithm>
#include <new>
#include <utility>

#include "core/asserts.hpp"

namespace game_logic
{
namespace formula_detail
{
namespace
{
// Room left for reporting the failure and unwinding: building the message,
// the assertion machinery and, in sanitizer builds, their instrumentation.
constexpr size_t MIN_STACK_RESERVE = 256 * 1024;

// The stack grows down towards low, so the floor is low plus a reserve. An 8 MiB stack reserves an
// eighth, 1 MiB; a 1 MiB stack reserves the 256 KiB minimum, because its eighth is only 128 KiB. A
// result of 0 turns the check off, as no frame address is below it.
uintptr_t measure_stack_floor()
{
	pthread_attr_t attr;
	void *low = nullptr;
	size_t size = 0;
	if(pthread_getattr_np(pthread_self(), &attr) != 0) {
		return 0;
	}
	const bool ok = pthread_attr_getstack(&attr, &low, &size) == 0;
	pthread_attr_destroy(&attr);
	if(!ok || size == 0) {
		return 0;
	}
	const size_t reserve = std::max(MIN_STACK_RESERVE, size / 8);
	// A reserve as large as the stack would leave no room to evaluate, so a 256 KiB stack gets its
	// floor halfway, at 128 KiB.
	return reserve >= size ? reinterpret_cast<uintptr_t>(low) + size / 2 : reinterpret_cast<uintptr_t>(low) + reserve;
}
} // namespace

bool stack_nearly_exhausted()
{
	if(stack_floor == UINTPTR_MAX) {
		stack_floor = measure_stack_floor();
	}
	return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < stack_floor;
}

void stack_exhausted(const formula_expression &node)
{
	// Passes when the floor was merely unmeasured: evaluating the condition replaces UINTPTR_MAX
	// with the real floor for later nodes on this thread.
	ASSERT_MSG(!stack_nearly_exhausted(), "Formula recursion too deep: the native stack is nearly exhausted\n",
	           node.debug_location());
}

void check_node_budget(const formula_expression &node)
{
	check_evaluation_budget(&node);
}

} // namespace formula_detail

formula_expression::formula_expression(const char *name) : name_(name), begin_(0), end_(0), evaluation_count_(0) {}

formula_expression::~formula_expression() {}

bool formula_expression::is_identifier(std::string *) const
{
	return false;
}

bool formula_expression::adds_to(const std::string &, int) const
{
	return false;
}

bool formula_expression::adds_under(const std::string &, int) const
{
	return false;
}

void formula_expression::execute_into(const formula_callable &variables, variant &acc) const
{
	acc = execute(variables);
}

void formula_expression::execute_under(const formula_callable &variables, variant &acc) const
{
	acc = execute(variables);
}

void formula_expression::execute_added_to(const formula_callable &variables, variant &acc) const
{
	acc += execute(variables);
}

void formula_expression::execute_elements(const formula_callable &variables, command_list &out) const
{
	execute_item(variables, out);
}

command_list::entry_block::~entry_block()
{
	truncate(begin_);
	::operator delete(begin_);
}

// Doubles the room, from 8 entries to 16 to 32, moving each entry into raw storage. Allocation
// comes first, so its failure leaves the block unchanged. Pointers to entries do not survive a
// call.
void command_list::entry_block::grow()
{
	const std::size_t count = size();
	const std::size_t capacity = count == 0 ? 8 : count * 2;
	entry *const grown = static_cast<entry *>(::operator new(capacity * sizeof(entry)));
	for(std::size_t i = 0; i != count; ++i) {
		new(grown + i) entry(std::move(begin_[i]));
		begin_[i].~entry();
	}
	::operator delete(begin_);
	begin_ = grown;
	end_ = grown + count;
	cap_ = grown + capacity;
}

void formula_expression::execute_item(const formula_callable &variables, command_list &out) const
{
	out.push_value(execute(variables));
}

variant formula_expression::static_value() const
{
	return variant();
}

expression_ptr formula_expression::optimize() const
{
	return expression_ptr();
}

bool formula_expression::evaluates_to_constant(variant &) const
{
	return false;
}

const formula_callable_definition *formula_expression::get_type_definition() const
{
	return nullptr;
}

void formula_expression::set_debug_info(const variant &formula_text, int begin, int end)
{
	formula_text_ = formula_text;
	begin_ = begin;
	end_ = end;
	str_.clear();
	if(formula_text.is_string()) {
		const std::string &text = formula_text.as_string();
		// Only the excerpt is clamped; begin_ and end_ keep the values given. A reversed range
		// yields an empty str_.
		const int b = std::clamp(begin, 0, static_cast<int>(text.size()));
		const int e = std::clamp(end, b, static_cast<int>(text.size()));
		str_.assign(text, b, e - b);
	}
}

variant formula_expression::evaluate_with_member(const formula_callable &, std::string &) const
{
	fail_if_static_context();
	ASSERT_MSG(false, "Trying to set illegal value: ", str_, "\n", debug_location(), "\n");
	return variant();
}

bool formula_expression::flat_form(flat_command_form &) const
{
	return false;
}

void formula_expression::copy_debug_info_from(const formula_expression &other)
{
	// The call is virtual, so a function node that receives another node's range also has its
	// argument count checked.
	set_debug_info(other.formula_text_, other.begin_, other.end_);
}

bool formula_expression::has_debug_info() const
{
	return formula_text_.is_string() && formula_text_.get_debug_info() != nullptr;
}

std::string formula_expression::debug_location() const
{
	if(has_debug_info()) {
		return describe_source_location(formula_text_, begin_, end_);
	}
	return "Unknown Location (" + str_ + ")\n";
}

namespace
{
bool is_space(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// The shown line is cut so that the caret stays within 40 columns and the
// line within 78.
void fit_line(std::string &line, int &column)
{
	// Dropping column - 40 characters keeps the caret on its character: from column 60, 20 go and
	// it stands at 40. The dots overwrite characters, so nothing shifts.
	if(column > 40) {
		line.erase(0, std::min(line.size(), static_cast<size_t>(column - 40)));
		line.replace(0, std::min<size_t>(3, line.size()), "...");
		column = 40;
	}
	if(line.size() > 78) {
		line.resize(78);
		line.replace(75, 3, "...");
	}
}
} // namespace

std::string describe_source_location(const variant &formula_text, int begin, int end)
{
	const std::string *text = formula_text.is_string() ? &formula_text.as_string() : nullptr;
	const int size = text ? static_cast<int>(text->size()) : 0;
	begin = std::clamp(begin, 0, size);
	end = std::clamp(end, begin, size);
	const variant::debug_info *info = text ? formula_text.get_debug_info() : nullptr;
	if(info == nullptr) {
		return "Unknown location (" + (text ? text->substr(begin, end - begin) : std::string()) + ")\n";
	}

	int line = info->line;
	int start = 0;
	// Leaves start just after the last newline before begin. A newline at begin itself is not
	// counted: it belongs to the line it ends.
	for(size_t nl = text->find('\n'); nl != std::string::npos && static_cast<int>(nl) < begin;
	    nl = text->find('\n', start)) {
		start = static_cast<int>(nl) + 1;
		++line;
	}
	// Skips indentation but stops at begin, so column cannot become negative.
	while(start < begin && is_space((*text)[start])) {
		++start;
	}
	const size_t line_end = text->find('\n', start);
	std::string shown = text->substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
	int column = begin - start;
	fit_line(shown, column);

	std::string out = "At " + (info->filename ? *info->filename : std::string()) + " " + std::to_string(line) + ":\n" +
	                  shown + "\n" + std::string(column, ' ') + "^";
	// The second caret marks end, one past the range: column 4 and 3 characters give carets at 4
	// and 7 with two dashes between. A range reaching the end of the shown line gets only the
	// first caret.
	if(begin < end && column + (end - begin) < static_cast<int>(shown.size())) {
		out += std::string(end - begin - 1, '-') + "^";
	}
	return out + "\n";
}
} // namespace game_logic
