#include "editor/editor_panels.hpp"

#include "editor/editor.hpp"
#include "editor/editor_stand_in_dialogs.hpp"

#include <vector>

namespace editor_panels
{
namespace
{
// The calls a stand-in panel was given, one line each.
class recording
{
public:
	virtual ~recording() = default;
	void record(const std::string &call) { calls_.push_back(call); }
	const std::vector<std::string> &calls() const { return calls_; }

private:
	std::vector<std::string> calls_;
};

// The size the editor dialogs' panels have: the side panel's width, the
// height of the window below the tool palette.
const int PANEL_X = 0, PANEL_Y = 160, PANEL_W = 180, PANEL_H = 440;

// Its choice is the editor's, as the palette's is.
class recording_character_panel : public character_panel, public recording
{
public:
	explicit recording_character_panel(editor &e) : character_panel(PANEL_X, PANEL_Y, PANEL_W, PANEL_H), editor_(e) {}
	void init() override { record("init"); }
	void select_category(const std::string &category) override { record("select_category " + category); }
	void set_character(int index) override
	{
		record("set_character " + std::to_string(index));
		editor_.set_object(index);
	}

private:
	editor &editor_;
};

class recording_tileset_panel : public tileset_panel, public recording
{
public:
	recording_tileset_panel() : tileset_panel(PANEL_X, PANEL_Y, PANEL_W, PANEL_H) {}
	void select_category(const std::string &category) override { record("select_category " + category); }
	void set_tileset(int index) override { record("set_tileset " + std::to_string(index)); }
};

class recording_property_panel : public property_panel, public recording
{
public:
	recording_property_panel() : property_panel(PANEL_X, PANEL_Y, PANEL_W, PANEL_H) {}
	void init() override { record("init"); }
	void set_entity(const entity_ptr &e) override
	{
		record(e ? "set_entity " + e->debug_description() : "set_entity null");
		entities_.clear();
		if(e) {
			entities_.push_back(e);
		}
	}
	void set_entity_group(const std::vector<entity_ptr> &group) override
	{
		record("set_entity_group " + std::to_string(group.size()));
		entities_ = group;
	}
	const std::vector<entity_ptr> &get_entity_list() const override { return entities_; }

private:
	std::vector<entity_ptr> entities_;
};

class recording_segment_panel : public segment_panel, public recording
{
public:
	recording_segment_panel() : segment_panel(PANEL_X, PANEL_Y, PANEL_W, PANEL_H) {}
	void set_segment(int segment) override { record("set_segment " + std::to_string(segment)); }
};

class recording_layers_panel : public layers_panel, public recording
{
public:
	recording_layers_panel() : layers_panel(0, 40, 40, 560) {}
	void init() override { record("init"); }
	void process() override {}
};

class recording_hex_tileset_panel : public hex_tileset_panel, public recording
{
public:
	recording_hex_tileset_panel() : hex_tileset_panel(PANEL_X, PANEL_Y, PANEL_W, PANEL_H) {}
};

class recording_code_panel : public code_panel, public recording
{
public:
	explicit recording_code_panel(const rect &r) : code_panel(r.x(), r.y(), r.w(), r.h()) {}
	void load_file(const std::string &path, bool focus) override
	{
		record("load_file " + path + (focus ? " focus" : ""));
	}
	bool has_keyboard_focus() const override { return false; }
	void process() override {}
};
} // namespace

factories &get_factories()
{
	static factories makers{
	    [](editor &e) { return character_panel_ptr(new recording_character_panel(e)); },
	    [](editor &) { return tileset_panel_ptr(new recording_tileset_panel); },
	    [](editor &) { return property_panel_ptr(new recording_property_panel); },
	    [](editor &) { return segment_panel_ptr(new recording_segment_panel); },
	    [](editor &) { return layers_panel_ptr(new recording_layers_panel); },
	    [](editor &) { return hex_tileset_panel_ptr(new recording_hex_tileset_panel); },
	    [](editor &, const rect &r) { return code_panel_ptr(new recording_code_panel(r)); },
	    stand_in::level_properties,
	    stand_in::stats,
	    stand_in::module_properties,
	    stand_in::custom_object,
	    stand_in::choose_level,
	};
	return makers;
}

const std::vector<std::string> &recorded_calls(const gui::dialog &panel)
{
	static const std::vector<std::string> none;
	const recording *r = dynamic_cast<const recording *>(&panel);
	return r ? r->calls() : none;
}
} // namespace editor_panels
