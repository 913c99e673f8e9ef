#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/file_watcher.hpp"
#include "core/filesystem.hpp"
#include "formula/formula_variable_storage.hpp"
#include "objects/custom_object.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/reload_fixture.hpp"
#include "scenery/blur_info.hpp"
#include "support/recording_console.hpp"
#include "values/json_file.hpp"

using object_type_fixture::failure_of;

namespace
{
bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

size_t count_of(const std::string &text, const std::string &part)
{
	size_t n = 0;
	for(size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
		++n;
	}
	return n;
}

// Files changed on disk and through the watcher.
class ObjectReloadGl : public ReloadFixture
{
protected:
	void TearDown() override
	{
		manager_.reset();
		ReloadFixture::TearDown();
	}

	// One frame of the game loop, until `done` or about two seconds passed.
	template <typename F> bool frames_until(F done)
	{
		for(int i = 0; i != 400; ++i) {
			sys::dispatch_file_changes();
			if(done()) {
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return false;
	}

	std::unique_ptr<sys::filesystem_manager> manager_ = std::make_unique<sys::filesystem_manager>();
};

// The editors' road: texts pushed in place of files. Its own suite, as a
// pushed text stands for its file until the file is written.
class ObjectEditorReloadGl : public ReloadFixture
{
};
} // namespace

TEST_F(ObjectReloadGl, ReloadMovesLiveObjectsOnlyWhenTheWholeReloadCanSucceed)
{
	const std::string path = "data/objects/creature.cfg";
	const std::string original = sys::read_file(path);
	const const_custom_object_type_ptr old_type = custom_object_type::get("creature");
	const custom_object_ptr walker = make("creature");
	walker->apply_frame("walk");
	const int reloads = custom_object_type::num_object_reloads();

	// A broken document, or one that leaves a live object without its
	// animation: the old type stays, no object is touched.
	for(const std::string &text :
	    {std::string("{id: 'creature', animation: ["), edited(original, "{id: \"walk\"", "{id: \"run\"")}) {
		file(path, text);
		testing::internal::CaptureStderr();
		const std::string failure = failure_of([] { custom_object_type::reload_object("creature"); });
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(failure, "") << text;
		EXPECT_FALSE(contains(err, "RELOADED OBJECT IN ")) << err;
		EXPECT_FALSE(contains(err, "UPDATED ")) << err;
		EXPECT_EQ(custom_object_type::get("creature"), old_type);
		EXPECT_EQ(walker->type(), old_type);
		EXPECT_EQ(custom_object_type::num_object_reloads(), reloads);
	}

	file(path, edited(original, "hitpoints: 5", "hitpoints: 6"));
	testing::internal::CaptureStderr();
	custom_object_type::reload_object("core:creature");
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(contains(err, "RELOADED OBJECT IN ")) << err;
	EXPECT_TRUE(contains(err, "UPDATED 1 OBJECTS IN ")) << err;
	const const_custom_object_type_ptr new_type = custom_object_type::get("creature");
	EXPECT_NE(new_type, old_type);
	EXPECT_EQ(new_type->hitpoints(), 6);
	EXPECT_EQ(walker->type(), new_type);
	EXPECT_EQ(custom_object_type::num_object_reloads(), reloads + 1);

	EXPECT_TRUE(
	    contains(failure_of([] { custom_object_type::reload_object("pebble"); }), "COULD NOT RELOAD OBJECT pebble"));
}

TEST_F(ObjectReloadGl, NestedTypesAreFollowedAtEveryDepth)
{
	const std::string path = "data/objects/nest.cfg";
	custom_object_type::get("nest");
	// Once reloaded, nested types remember their documents, so that the next
	// reload can tell which of them changed.
	custom_object_type::reload_object("nest");
	const custom_object_ptr egg = make("nest.egg");
	const custom_object_ptr yolk = make("nest.egg.yolk");
	const custom_object_ptr twig = make("nest.twig");
	const const_custom_object_type_ptr twig_type = twig->type();

	file(path, edited(sys::read_file(path), "vars: {size: 1}", "vars: {size: 2}"));
	custom_object_type::reload_object("nest");
	EXPECT_EQ(yolk->type(), custom_object_type::get("nest.egg.yolk"));
	EXPECT_EQ(yolk->vars()->get_value("size"), variant(2));
	EXPECT_EQ(egg->type(), custom_object_type::get("nest.egg"));
	EXPECT_EQ(twig->type(), twig_type);
	EXPECT_EQ(custom_object_type::get("nest.twig"), twig_type);
}

TEST_F(ObjectReloadGl, ChangedFilesReloadOnceAFrameAndFailuresAreRetried)
{
	const std::string path = "data/objects/pebble.cfg";
	const custom_object_ptr pebble = make("pebble");
	const const_custom_object_type_ptr first = pebble->type();
	// The first scan after a type is loaded watches its document.
	EXPECT_EQ(custom_object_type::reload_changed_types(), 0);
	int seen = 0;
	sys::watch_file(path, [&seen] { ++seen; });
	const int reloads = custom_object_type::num_object_reloads();

	file(path, edited(sys::read_file(path), "rect: [0, 0, 7, 7]", "rect: [0, 0, 9, 9]"));
	int reloaded = 0;
	testing::internal::CaptureStderr();
	EXPECT_TRUE(frames_until([&] { return (reloaded += custom_object_type::reload_changed_types()) != 0; }));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(reloaded, 1);
	EXPECT_EQ(count_of(err, "RELOADED OBJECT IN "), 1u) << err;
	const const_custom_object_type_ptr second = custom_object_type::get("pebble");
	EXPECT_NE(second, first);
	EXPECT_EQ(pebble->type(), second);
	EXPECT_EQ(custom_object_type::num_object_reloads(), reloads + 1);

	// A broken save: every later frame tries again, the object keeps its
	// type and the counter stays, until the text is right.
	seen = 0;
	testing::internal::CaptureStderr();
	file(path, "{id: 'pebble', animation: [");
	EXPECT_TRUE(frames_until([&] { return seen != 0; }));
	for(int frame = 0; frame != 3; ++frame) {
		EXPECT_EQ(custom_object_type::reload_changed_types(), 0);
	}
	const std::string broken_err = testing::internal::GetCapturedStderr();
	// Each try says why; the reason is reported as a failed reload once.
	EXPECT_EQ(count_of(broken_err, "RELOAD FAILED: pebble keeps its old type: "), 1u) << broken_err;
	EXPECT_EQ(count_of(broken_err, "Error parsing VOD for custom object 'pebble'"), 3u + 1u) << broken_err;
	EXPECT_EQ(pebble->type(), second);
	EXPECT_EQ(custom_object_type::num_object_reloads(), reloads + 1);

	// Mended without another change on disk being seen.
	json::set_file_contents(path, "{id: 'pebble', animation: {id: 'stand', image: 'frames/sheet.png'}}");
	EXPECT_EQ(custom_object_type::reload_changed_types(), 1);
	EXPECT_NE(pebble->type(), second);
	EXPECT_EQ(custom_object_type::num_object_reloads(), reloads + 2);
	EXPECT_EQ(custom_object_type::reload_changed_types(), 0);
}

// What the author is shown of a broken save: the document, the line and the
// reason, in lines the on-screen list shows whole; the engine's source
// location stays in the log.
TEST_F(ObjectReloadGl, AFailedReloadShowsTheAuthorsFileLineAndReason)
{
	const std::string path = "data/objects/pebble.cfg";
	const struct {
		const char *text;
		std::vector<std::string> shown;
	} cases[] = {
	    {"{id: 'pebble', animation: [\n", {path + ": line 2 col 2: Unexpected end of input"}},
	    {"{id: 'pebble',\n mass: 'heavy', animation: {id: 'stand', image: 'frames/sheet.png'}}",
	     {path + " 2 (column 1)", "\"mass\" was \"heavy\", which is a string"}},
	};
	const custom_object_ptr pebble = make("pebble");
	EXPECT_EQ(custom_object_type::reload_changed_types(), 0);
	for(const auto &c : cases) {
		int seen = 0;
		sys::watch_file(path, [&seen] { ++seen; });
		test_support::recording_console console;
		testing::internal::CaptureStderr();
		file(path, c.text);
		EXPECT_TRUE(frames_until([&] { return seen != 0; }));
		EXPECT_EQ(custom_object_type::reload_changed_types(), 0);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(contains(err, "RELOAD FAILED: pebble keeps its old type: src/")) << err;
		EXPECT_EQ(console.log.compare(0, 24, "Could not reload pebble:"), 0) << console.log;
		std::string shown;
		std::istringstream lines(console.log);
		for(std::string line; std::getline(lines, line);) {
			EXPECT_LE(line.size(), 90u) << line;
			shown += (shown.empty() ? "" : " ") + line;
		}
		for(const std::string &part : c.shown) {
			EXPECT_TRUE(contains(shown, part)) << shown;
		}
		for(const char *engine : {"src/", ".cpp:", "ASSERTION", "FORMULA: "}) {
			EXPECT_FALSE(contains(shown, engine)) << shown;
		}
	}
}

// Once every type is dropped, a document whose reload failed is read as it
// is when its type loads again, and not reloaded at the next scan.
TEST_F(ObjectReloadGl, DroppedTypesForgetTheirFailedReloads)
{
	const std::string path = "data/objects/pebble.cfg";
	const std::string original = sys::read_file(path);
	make("pebble");
	EXPECT_EQ(custom_object_type::reload_changed_types(), 0);
	int seen = 0;
	sys::watch_file(path, [&seen] { ++seen; });
	testing::internal::CaptureStderr();
	file(path, "{id: 'pebble', animation: [");
	EXPECT_TRUE(frames_until([&] { return seen != 0; }));
	EXPECT_EQ(custom_object_type::reload_changed_types(), 0);
	testing::internal::GetCapturedStderr();

	file(path, original);
	custom_object_type::invalidate_all_objects();
	const int reloads = custom_object_type::num_object_reloads();
	make("pebble");
	testing::internal::CaptureStderr();
	EXPECT_EQ(custom_object_type::reload_changed_types(), 0);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(contains(err, "RELOAD OBJECT: pebble")) << err;
	EXPECT_EQ(custom_object_type::num_object_reloads(), reloads);
}

TEST_F(ObjectEditorReloadGl, PushedTextReloadsEveryAffectedTypeOnceInIdOrder)
{
	const std::string beast = "data/object_prototypes/beast.cfg";
	const std::string original = sys::read_file(beast);
	for(const char *id : {"pebble", "nest", "creature"}) {
		custom_object_type::get(id);
	}
	const custom_object_ptr nest = make("nest");
	const int reloads = custom_object_type::num_object_reloads();

	testing::internal::CaptureStderr();
	custom_object_type::set_file_contents(beast, "{id: 'beast', mass: 8, friction: 20}");
	const std::string err = testing::internal::GetCapturedStderr();
	const std::string creature_line = "RELOAD OBJECT: creature -> data/objects/creature.cfg\n";
	const std::string nest_line = "RELOAD OBJECT: nest -> data/objects/nest.cfg\n";
	EXPECT_EQ(count_of(err, creature_line), 1u) << err;
	EXPECT_EQ(count_of(err, nest_line), 1u) << err;
	EXPECT_LT(err.find(creature_line), err.find(nest_line));
	EXPECT_FALSE(contains(err, "RELOAD OBJECT: pebble"));
	EXPECT_EQ(custom_object_type::num_object_reloads(), reloads + 2);
	EXPECT_EQ(custom_object_type::get("creature")->friction(), 20);
	EXPECT_EQ(nest->type()->mass(), 8);

	// Every affected type is tried, and the failures come back together:
	// "nest" cannot take the text, "creature" sets its own mass and can.
	const std::string failure =
	    failure_of([&] { custom_object_type::set_file_contents(beast, "{id: 'beast', mass: 'heavy', friction: 30}"); });
	EXPECT_TRUE(contains(failure, "COULD NOT RELOAD 1 OBJECT TYPE(S) AFTER EDITING " + beast)) << failure;
	EXPECT_EQ(custom_object_type::get("creature")->friction(), 30);
	EXPECT_EQ(nest->type()->friction(), 20);
	EXPECT_EQ(custom_object_type::num_object_reloads(), reloads + 3);

	custom_object_type::set_file_contents(beast, original);
	EXPECT_EQ(nest->type()->mass(), 7);
}

// A trail whose copies show the frames of a type that is then reloaded: the
// copies keep the old frames alive and draw them (run under
// AddressSanitizer, nothing is read from freed memory); they go with the
// last copy.
TEST_F(ObjectEditorReloadGl, BlurCopiesKeepTheFramesOfAReloadedType)
{
	const custom_object_ptr obj = make("pebble");
	const std::weak_ptr<const frame> old_frame = obj->current_frame().shared_from_this();
	{
		blur_info trail(0.5, 0.25, 2);
		trail.next_frame(0, 0, 10, 0, old_frame.lock(), 0, true, false, 0, 0);
		obj->set_blur(&trail);
	}

	const std::string path = "data/objects/pebble.cfg";
	file(path, sys::read_file(path) + " ");
	testing::internal::CaptureStderr();
	custom_object_type::reload_object("pebble");
	testing::internal::GetCapturedStderr();
	EXPECT_NE(&obj->current_frame(), old_frame.lock().get());
	GTEST_ASSERT_FALSE(old_frame.expired());
	int drawn = 0;
	const blur_info::frame_drawer draw_frame = blur_info::drawer();
	blur_info::drawer() = [&](const frame &f, int x, int y, bool face_right, bool upside_down, int time, float r) {
		EXPECT_EQ(&f, old_frame.lock().get());
		draw_frame(f, x, y, face_right, upside_down, time, r);
		++drawn;
	};
	obj->blur()->draw();
	blur_info::drawer() = draw_frame;
	EXPECT_EQ(drawn, 2);

	obj->set_blur(nullptr);
	EXPECT_TRUE(old_frame.expired());
}
