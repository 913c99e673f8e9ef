// The editor's history: every change is a redo and an undo action run and
// recorded here; groups merge what they record into one step.

#include "core/asserts.hpp"
#include "core/reference_counted_object.hpp"
#include "editor/editor.hpp"
#include "editor/editor_panels.hpp"
#include "level/level.hpp"

#include <algorithm>
#include <memory>
#include <stack>
#include <string>
#include <vector>

namespace
{
// Keeps two stacks of steps, undo_ and redo_, and moves a step from one to the other as it is
// undone or redone. New work goes through execute_command, which runs the change at once and drops
// whatever could still be redone. Each recorded or merged step takes a number from
// next_generation, so the step on top of undo_ identifies the state of the level;
// has_unsaved_changes compares that number with the saved one.
unsigned next_generation = 0;

// Counts the actions of a command as running while it lives.
class command_scope
{
public:
	explicit command_scope(int &depth) : depth_(depth) { ++depth_; }
	~command_scope() { --depth_; }
	command_scope(const command_scope &) = delete;
	command_scope &operator=(const command_scope &) = delete;

private:
	int &depth_;
};
} // namespace

void editor::execute_command(const boost::function<void()> &redo, const boost::function<void()> &undo, int kind)
{
	++level_changed_;
	{
		const command_scope running(in_command_);
		redo();
	}
	undo_.push_back(executable_command{redo, undo, kind, ++next_generation});
	redo_.clear();
}

void editor::execute_panel_command(const std::string &control, const boost::function<void()> &redo,
                                   const boost::function<void()> &undo)
{
	// Only the step this same control recorded last is extended; an undo or another command in
	// between puts a different generation on top, and a new step starts. The step keeps its first
	// undo action, so a value taken from 5 to 6 to 7 is one step that goes back to 5.
	if(control.empty() || control != panel_command_control_ || undo_.empty() ||
	   undo_.back().generation != panel_command_generation_) {
		execute_command(redo, undo);
	} else {
		{
			const command_scope running(in_command_);
			redo();
		}
		// A new generation: a save in between still sees a change.
		executable_command &last = undo_.back();
		last.redo_action = redo;
		last.generation = ++next_generation;
		redo_.clear();
	}
	panel_command_control_ = control;
	panel_command_generation_ = undo_.back().generation;
}

void editor::execute_functions(const action_list &actions)
{
	for(const boost::function<void()> &f : actions) {
		f();
	}
}

void editor::move_command(std::vector<executable_command> &from, std::vector<executable_command> &to, bool undo)
{
	if(from.empty()) {
		return;
	}
	level_changed_ += undo ? -1 : 1;
	{
		const command_scope running(in_command_);
		const executable_command &c = from.back();
		(undo ? c.undo_action : c.redo_action)();
	}
	to.push_back(from.back());
	from.pop_back();
	if(layers_dialog_) {
		layers_dialog_->init();
	}
	// The panel shows the values the step brought back.
	if(property_dialog_) {
		property_dialog_->init();
	}
}

void editor::undo_command()
{
	move_command(undo_, redo_, true);
}

void editor::redo_command()
{
	move_command(redo_, undo_, false);
}

void editor::begin_command_group()
{
	undo_commands_groups_.push(int(undo_.size()));
	lvl_->freeze_rebuild_tiles(true);
}

void editor::end_command_group()
{
	// Checked first: without a begin there is no freeze to end either.
	ASSERT_NE(undo_commands_groups_.empty(), true);
	lvl_->freeze_rebuild_tiles(false);
	const size_t first = size_t(undo_commands_groups_.top());
	undo_commands_groups_.pop();
	// The group recorded nothing, so no empty step is left in the history.
	if(first >= undo_.size()) {
		return;
	}
	const level_ptr frozen = lvl_;
	const boost::function<void()> freeze = [frozen] { frozen->freeze_rebuild_tiles(true); };
	const boost::function<void()> unfreeze = [frozen] { frozen->freeze_rebuild_tiles(false); };
	action_list redo{freeze}, undo{freeze};
	for(size_t n = first; n != undo_.size(); ++n) {
		redo.push_back(undo_[n].redo_action);
	}
	// Undone in reverse, since a later change may rest on an earlier one. With 2 steps before the
	// group and 3 in it, the actions at 4, 3 and 2 run in that order, and the history shrinks from
	// 5 steps to 3.
	for(size_t n = undo_.size(); n != first; --n) {
		undo.push_back(undo_[n - 1].undo_action);
	}
	redo.push_back(unfreeze);
	undo.push_back(unfreeze);
	undo_.erase(undo_.begin() + long(first), undo_.end());
	undo_.push_back(executable_command{[redo] { execute_functions(redo); }, [undo] { execute_functions(undo); }, 0,
	                                   ++next_generation});
}

unsigned editor::history_position() const
{
	// Generations start at 1, so 0 stands for an empty history.
	return undo_.empty() ? 0 : undo_.back().generation;
}

bool editor::has_unsaved_changes() const
{
	return level_changed_ != 0 || history_position() != saved_position_;
}
