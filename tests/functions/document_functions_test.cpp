/*
 * Tests the formula functions that read documents, list files, and build and show dialogs, by
 * running formula text against real files in a temporary directory. The fixture makes that
 * directory the working directory and puts a second module in front of the core one, so relative
 * paths resolve there and module precedence can be seen. Tests write files, run a formula with the
 * path bound to "name", and compare the serialized value or the error text. Documents and the
 * index of dialog files are kept between calls, so the order of writing, reading and resetting
 * matters. The modal tests queue their input before showing a dialog, because the call returns
 * only when the dialog has ended.
 */
#include "functions/document_functions.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/filesystem.hpp"
#include "core/module.hpp"
#include "formula/formula_test_support.hpp"
#include "graphics/gl_window.hpp"
#include "gui/dialog.hpp"
#include "support/system_tools.hpp"

using formula_test::error_of;

namespace
{
// Compares nested values as text. The serialized form has a space after a colon but none after a
// comma, as in {'a': 1,'b': [2,3]}.
std::string text_of(const variant &v)
{
	std::string out;
	v.serialize_to_string(out);
	return out;
}

// Runs in a fresh working directory (the core module's files) with one more
// module, "extra" (abbreviation "ex"), on top of the stack.
class DocumentFunctions : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char cwd[4096];
		GTEST_ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
		// Saved before the change of directory, so that TearDown can leave dir_ before the member
		// is destroyed.
		old_cwd_ = cwd;
		GTEST_ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
		module::module_record extra;
		extra.name = "extra";
		extra.abbreviation = "ex";
		extra.base_path[0] = "modules/extra/";
		extra.base_path[1] = "user/extra/";
		// The module list is shared by the whole process. It is first cut down to the core module,
		// then "extra" goes in front, where lookups find its files before the core's. TearDown
		// restores the core module alone.
		module::loaded_modules().assign(1, module::core_module());
		module::loaded_modules().insert(module::loaded_modules().begin(), extra);
		vars_ = formula_test::variables({});
	}
	void TearDown() override
	{
		module::loaded_modules().assign(1, module::core_module());
		GTEST_ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
	}

	// The tests make no directories themselves, so write_file has to create the missing parents. A
	// failed write is reported but only leaves this helper; the calling test carries on.
	void file(const std::string &path, const std::string &text = "{}") { ASSERT_TRUE(sys::write_file(path, text)); }

	// The value of a formula, with "name" bound to the given text.
	variant run(const std::string &formula, const std::string &name = "")
	{
		// Binding the path as a variable hands it over exactly as given; inside the formula text,
		// backslashes and quotes would first go through the string syntax.
		vars_->add("name", variant(name));
		return game_logic::formula(variant(formula)).execute(*vars_);
	}
	std::string error(const std::string &formula, const std::string &name)
	{
		vars_->add("name", variant(name));
		return error_of(formula, vars_.get());
	}

	test_support::temp_dir dir_;
	std::string old_cwd_;
	game_logic::map_formula_callable_ptr vars_;
};
} // namespace

TEST(content_names, problems)
{
	// An empty problem means the name is accepted. A single period as a path part is fine, but two
	// adjacent ones are refused anywhere, even inside a file name such as a..cfg.
	const struct {
		const char *name;
		const char *problem;
	} cases[] = {
	    {"data/x.cfg", ""},
	    {"data/./x.cfg", ""},
	    {"x", ""},
	    {"", "DOCUMENT NAME GIVEN TO get_document() IS EMPTY"},
	    {"/etc/x.cfg", "DOCUMENT NAME BEGINS WITH / /etc/x.cfg"},
	    {"data/../x.cfg", "DOCUMENT NAME CONTAINS ADJACENT PERIODS data/../x.cfg"},
	    {"a..cfg", "DOCUMENT NAME CONTAINS ADJACENT PERIODS a..cfg"},
	    {"..", "DOCUMENT NAME CONTAINS ADJACENT PERIODS .."},
	    {"data\\x.cfg", "DOCUMENT NAME CONTAINS A BACKSLASH data\\x.cfg"},
	    {"C:/x.cfg", "DOCUMENT NAME IS NOT RELATIVE C:/x.cfg"},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(game_logic::content_name_problem("DOCUMENT NAME", "get_document", c.name), c.problem) << c.name;
	}
}

TEST_F(DocumentFunctions, get_document_reads_once_and_keeps_it)
{
	file("data/doc_once.cfg", "{a: 1, b: [2, 3]}");
	const variant first = run("get_document(name)", "data/doc_once.cfg");
	EXPECT_EQ(text_of(first), "{'a': 1,'b': [2,3]}");
	// Changed on disk so that a second reading would show up as {'a': 2}.
	file("data/doc_once.cfg", "{a: 2}");
	const variant second = run("get_document(name)", "data/doc_once.cfg");
	// The same shared document, not a new reading.
	EXPECT_EQ(second.refcount(), first.refcount());
	EXPECT_EQ(text_of(second), text_of(first));
	// Names are kept exactly as given: another spelling reads the file anew.
	EXPECT_EQ(text_of(run("get_document(name)", "data/./doc_once.cfg")), "{'a': 2}");
}

TEST_F(DocumentFunctions, get_document_looks_through_the_modules)
{
	file("data/doc_modules.cfg", "{from: 'core'}");
	// The same relative path exists in both modules; the one in front of the list wins.
	file("modules/extra/data/doc_modules.cfg", "{from: 'extra'}");
	EXPECT_EQ(text_of(run("get_document(name).from", "data/doc_modules.cfg")), "'extra'");
}

TEST_F(DocumentFunctions, a_missing_or_bad_document_is_null_and_tried_again)
{
	// The failure is reported on stderr and the formula goes on with null. Fetching the captured
	// text ends the capture, so the next call needs a new one.
	testing::internal::CaptureStderr();
	EXPECT_TRUE(run("get_document(name)", "data/doc_later.cfg").is_null());
	EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not find file data/doc_later.cfg"), std::string::npos);
	file("data/doc_later.cfg", "{a: ");
	testing::internal::CaptureStderr();
	EXPECT_TRUE(run("get_document(name)", "data/doc_later.cfg").is_null());
	EXPECT_NE(testing::internal::GetCapturedStderr().find("data/doc_later.cfg"), std::string::npos);
	// Neither failure was kept under this name: the third call reads the file again and gets the
	// document.
	file("data/doc_later.cfg", "{a: 5}");
	EXPECT_EQ(text_of(run("get_document(name)", "data/doc_later.cfg")), "{'a': 5}");
}

TEST_F(DocumentFunctions, bad_names_are_formula_errors)
{
	file("secret.cfg", "{secret: 1}");
	// A file that is missing merely gives null, so these errors show that the name itself was
	// refused. The name data\..\secret.cfg breaks two rules and is reported for its periods, which
	// means they are checked before the backslash.
	const struct {
		const char *formula;
		const char *name;
		const char *message;
	} cases[] = {
	    {"get_document(name)", "", "DOCUMENT NAME GIVEN TO get_document() IS EMPTY"},
	    {"get_document(name)", "/etc/passwd", "DOCUMENT NAME BEGINS WITH / /etc/passwd"},
	    {"get_document(name)", "data/../secret.cfg", "DOCUMENT NAME CONTAINS ADJACENT PERIODS data/../secret.cfg"},
	    {"get_document(name)", "data\\..\\secret.cfg", "DOCUMENT NAME CONTAINS ADJACENT PERIODS"},
	    {"get_files_in_dir(name)", "", "DIRECTORY NAME GIVEN TO get_files_in_dir() IS EMPTY"},
	    {"get_files_in_dir(name)", "/", "DIRECTORY NAME BEGINS WITH / /"},
	    {"get_files_in_dir(name)", "data/..", "DIRECTORY NAME CONTAINS ADJACENT PERIODS data/.."},
	    {"get_files_in_dir(name)", "data\\x", "DIRECTORY NAME CONTAINS A BACKSLASH data\\x"},
	    {"get_all_files_under_dir(name)", "", "DIRECTORY NAME GIVEN TO get_all_files_under_dir() IS EMPTY"},
	    {"get_all_files_under_dir(name)", "/tmp", "DIRECTORY NAME BEGINS WITH / /tmp"},
	    {"get_all_files_under_dir(name)", "../..", "DIRECTORY NAME CONTAINS ADJACENT PERIODS ../.."},
	    {"get_document(5)", "", "expected string but found int"},
	    {"get_files_in_dir(null)", "", "expected string but found null"},
	};
	for(const auto &c : cases) {
		const std::string e = error(c.formula, c.name);
		EXPECT_NE(e.find(c.message), std::string::npos) << c.formula << " " << c.name << ": " << e;
	}
}

TEST_F(DocumentFunctions, file_listings)
{
	// The core module has c.cfg in both sub and sub2; sub2 is visited later, so its path is the
	// one kept. The recursive listing gives the core's a, b and c first, then extra's a, c, d and
	// z, where d comes from the user path and the others from the module path.
	for(const char *f : {"data/level/b.cfg", "data/level/a.cfg", "data/level/.hidden", "data/level/sub/c.cfg",
	                     "data/level/sub2/c.cfg", "modules/extra/data/level/a.cfg", "modules/extra/data/level/z.cfg",
	                     "user/extra/data/level/sub/d.cfg", "modules/extra/data/level/other/c.cfg"}) {
		file(f);
	}
	// Bare names, sorted, once per base path that has them; no hidden files
	// and no directories.
	const std::string in_dir = "['a.cfg','a.cfg','b.cfg','z.cfg']";
	// a.cfg appears twice because the core and extra both have one. The user path adds nothing
	// here, as its only file lies in a subdirectory.
	EXPECT_EQ(text_of(run("get_files_in_dir(name)", "data/level")), in_dir);
	EXPECT_EQ(text_of(run("get_files_in_dir(name)", "data/level/")), in_dir);
	// A directory that exists nowhere gives an empty list, not an error.
	EXPECT_EQ(text_of(run("get_files_in_dir(name)", "data/nowhere")), "[]");
	// Full paths by module and bare name: one c.cfg per module, the last
	// one found (subdirectories come after files, in sorted order).
	EXPECT_EQ(text_of(run("get_all_files_under_dir(name)", "data/level")),
	          "['data/level/a.cfg','data/level/b.cfg','data/level/sub2/c.cfg','modules/extra/data/level/a.cfg',"
	          "'modules/extra/data/level/other/c.cfg','user/extra/data/level/sub/d.cfg',"
	          "'modules/extra/data/level/z.cfg']");
	EXPECT_EQ(text_of(run("get_all_files_under_dir(name)", "data/nowhere")), "[]");
}

TEST_F(DocumentFunctions, results_depend_on_the_files_so_are_not_folded)
{
	variant v;
	// The arguments are all literals, which alone would let a call be folded. A folded result
	// would be fixed when the formula is built and would miss later changes to the files.
	for(const char *f : {"get_document('data/x.cfg')", "get_files_in_dir('data')", "get_all_files_under_dir('data')",
	                     "dialog(null, {})"}) {
		EXPECT_FALSE(game_logic::formula(variant(f)).evaluates_to_constant(v)) << f;
	}
}

namespace
{
// A dialog whose modal loop ends at once, as the player would end it.
class scripted_dialog : public gui::dialog
{
public:
	explicit scripted_dialog(bool cancel) : dialog(variant(), nullptr), cancel_(cancel) {}
	// The formula function calls this override and then reads how the dialog ended: close() makes
	// it return true, cancel() false. No events or window are involved.
	void show_modal() override
	{
		++shown;
		cancel_ ? cancel() : close();
	}
	int shown = 0;

private:
	bool cancel_;
};
} // namespace

TEST_F(DocumentFunctions, dialogs)
{
	file("data/dialog/options.cfg", "{title: 'Options'}");
	file("data/dialog/broken.cfg", "{title: ");
	boost::intrusive_ptr<game_logic::map_formula_callable> object(new game_logic::map_formula_callable);
	vars_->add("obj", variant(object.get()));

	// Returns the variant along with the raw pointer because the variant keeps the new dialog
	// alive. Assigning to made again may destroy the previous dialog, so its pointer must not be
	// used after that.
	const auto dialog_of = [&](const std::string &formula) {
		const variant v = run(formula);
		return std::make_pair(v, dynamic_cast<const gui::dialog *>(v.as_callable()));
	};
	auto made = dialog_of("dialog(obj, {title: 'inline'})");
	GTEST_ASSERT_NE(made.second, nullptr);
	EXPECT_EQ(text_of(made.second->document()), "{'title': 'inline'}");
	EXPECT_EQ(made.second->context(), object.get());
	// The extension is added only when it is absent, so both spellings find options.cfg.
	for(const char *name : {"'options'", "'options.cfg'"}) {
		made = dialog_of(std::string("dialog(obj, ") + name + ")");
		GTEST_ASSERT_NE(made.second, nullptr) << name;
		EXPECT_EQ(text_of(made.second->document()), "{'title': 'Options'}") << name;
	}
	// A first argument that is no object is accepted and leaves the dialog without a context.
	made = dialog_of("dialog(5, {})");
	EXPECT_EQ(made.second->context(), nullptr);
	// Four characters are no name with ".cfg" already on it.
	EXPECT_NE(error_of("dialog(obj, '.cfg')", vars_.get()).find("DIALOG FILE NOT FOUND: .cfg.cfg"), std::string::npos);

	EXPECT_NE(error_of("dialog(obj, 'missing')", vars_.get()).find("DIALOG FILE NOT FOUND: missing.cfg"),
	          std::string::npos);
	// Unlike get_document, a name with two periods has no message of its own here; it simply is
	// not found.
	EXPECT_NE(error_of("dialog(obj, '../options')", vars_.get()).find("DIALOG FILE NOT FOUND"), std::string::npos);
	// A dialog file that does not parse is a formula error, whereas get_document gives null for a
	// broken document.
	EXPECT_NE(error_of("dialog(obj, 'broken')", vars_.get()).find("dialog: PARSE ERROR: data/dialog/broken.cfg"),
	          std::string::npos);

	// The index of dialog files is kept until it is reset.
	file("data/dialog/later.cfg", "{title: 'Later'}");
	// The file is already on disk, but the index was built by the lookups above and does not have
	// it.
	EXPECT_NE(error_of("dialog(obj, 'later')", vars_.get()).find("DIALOG FILE NOT FOUND: later.cfg"),
	          std::string::npos);
	gui::reset_dialog_paths();
	made = dialog_of("dialog(obj, 'later')");
	GTEST_ASSERT_NE(made.second, nullptr);
	EXPECT_EQ(text_of(made.second->document()), "{'title': 'Later'}");
	// The index outlives this test while the temporary files do not, so it is cleared to keep
	// these paths from later lookups.
	gui::reset_dialog_paths();
}

TEST_F(DocumentFunctions, show_modal)
{
	boost::intrusive_ptr<scripted_dialog> closes(new scripted_dialog(false)), cancels(new scripted_dialog(true));
	vars_->add("closes", variant(closes.get()));
	vars_->add("cancels", variant(cancels.get()));
	EXPECT_EQ(text_of(run("[show_modal(closes), show_modal(cancels)]")), "[true,false]");
	EXPECT_EQ(closes->shown, 1);
	EXPECT_EQ(cancels->shown, 1);
	// The last case is an object of another class, so being an object is not enough: the type is
	// checked too.
	for(const char *bad : {"show_modal(5)", "show_modal(null)", "show_modal({})", "show_modal(vars)"}) {
		vars_->add("vars", variant(vars_.get()));
		EXPECT_NE(error_of(bad, vars_.get()).find("Dialog given is not of the correct type."), std::string::npos)
		    << bad;
		// Binding vars_ inside itself makes it hold a reference to itself. Overwriting that with
		// null breaks the cycle, so the variables can be freed.
		vars_->add("vars", variant());
	}
	// Without video nothing can be shown: it counts as cancelled. (A window
	// that an earlier suite of this process left open shows it, and the
	// player cancels it.)
	const bool video = SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetVideoSurface() != nullptr;
	// With a window open the real modal loop runs, and without a queued key it would wait for
	// input. Escape makes it return false, the same result as without video.
	if(video) {
		SDL_Event escape = {};
		escape.type = escape.key.type = SDL_KEYDOWN;
		escape.key.keysym.sym = SDLK_ESCAPE;
		SDL_PushEvent(&escape);
	}
	testing::internal::CaptureStderr();
	EXPECT_EQ(text_of(run("show_modal(dialog(null, {}))")), "false");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), video ? "" : "DIALOG NOT SHOWN: VIDEO IS NOT RUNNING\n");
}

// Under Xvfb: the modal loop reads the keyboard.
TEST(ModalDialogGl, enter_closes_and_escape_cancels)
{
	// Opened first because the events pushed below and the modal loop both need SDL's video to be
	// running.
	gl_window::ensure();
	const auto press = [](SDLKey key) {
		SDL_Event event = {};
		event.type = SDL_KEYDOWN;
		event.key.type = SDL_KEYDOWN;
		event.key.keysym.sym = key;
		SDL_PushEvent(&event);
	};
	boost::intrusive_ptr<gui::dialog> d(new gui::dialog(variant(), nullptr));
	const auto vars = formula_test::variables({{"dlg", variant(d.get())}});
	game_logic::formula show{variant("show_modal(dlg)")};
	// A key with no meaning to the dialog comes first, to show that the loop passes over it and
	// ends on Return.
	press(SDLK_a);
	press(SDLK_RETURN);
	EXPECT_EQ(text_of(show.execute(*vars)), "true");
	press(SDLK_ESCAPE);
	EXPECT_EQ(text_of(show.execute(*vars)), "false");
	// The same dialog object was cancelled just before; getting true shows that each showing
	// starts with that state cleared.
	press(SDLK_KP_ENTER);
	EXPECT_EQ(text_of(show.execute(*vars)), "true");
	// A request to quit cancels the dialog and stays queued for the game,
	// behind the finished loop's reset request.
	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	SDL_PushEvent(&quit);
	EXPECT_EQ(text_of(show.execute(*vars)), "false");
	SDL_Event next;
	// Events come out in queue order. Just one user event precedes the quit, so those of the
	// earlier showings were consumed by the loops that followed them.
	EXPECT_EQ(SDL_PollEvent(&next), 1);
	EXPECT_EQ(next.type, SDL_USEREVENT);
	EXPECT_EQ(SDL_PollEvent(&next), 1);
	EXPECT_EQ(next.type, SDL_QUIT);
}
