/*
 * Checks which locale init_i18n picks from LANG and LC_ALL, which catalogue it loads, and what
 * translate and translated string values then return. The fixture builds a temporary directory of
 * MO files, either with msgfmt or byte by byte. Each case then forks a child that enters the
 * directory, sets the environment, calls init_i18n and reports on standard error, where the death
 * test matches the text. That order matters, since the environment and the working directory must
 * be in place before init_i18n looks at them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/filesystem.hpp"
#include "core/i18n.hpp"
#include "core/module.hpp"
#include "support/system_tools.hpp"
#include "values/json_parser.hpp"
#include "values/module_loader.hpp"
#include "values/variant.hpp"

namespace
{
// init_i18n runs once per process, so every case runs in a child process of
// its own (a death test that exits normally) inside a directory holding the
// catalogues it needs.
class Translations : public ::testing::Test
{
protected:
	// A base must end in a slash, as in "modules/m/", because it is joined directly to "locale/".
	std::string mo_path(const std::string &locale, const std::string &base = "") const
	{
		return dir_.path() + "/" + base + "locale/" + locale + "/LC_MESSAGES/tarnwick.mo";
	}
	// A catalogue made by the system's msgfmt translating Hello to Hello-<locale>.
	void catalogue(const std::string &locale, const std::string &extra = "", const std::string &base = "")
	{
		const std::string po = dir_.path() + "/" + locale + ".po";
		GTEST_ASSERT_TRUE(sys::write_file(po, "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
		                                      "msgid \"Hello\"\nmsgstr \"Hello-" +
		                                          locale + "\"\n"));
		sys::get_dir(dir_.path() + "/" + base + "locale");
		// msgfmt makes no directories, so an empty file is written first to bring the path into
		// being; msgfmt then replaces it.
		GTEST_ASSERT_TRUE(sys::write_file(mo_path(locale, base), ""));
		const std::string command = "msgfmt " + extra + " -o '" + mo_path(locale, base) + "' '" + po + "'";
		// The GTEST_ASSERT macros return from the function they stand in, so this helper has to
		// return void, and a failure ends the helper rather than the calling test.
		GTEST_ASSERT_EQ(std::system(command.c_str()), 0) << command;
	}

	// In the child: the environment as given, then init_i18n, then a report
	// "locale=L hello=T" on standard error.
	static void init_and_report(const char *lang, const char *lc_all, const std::string &dir)
	{
		if(::chdir(dir.c_str()) != 0) {
			std::exit(2);
		}
		// Unset and empty are separate cases, so a null pointer removes the variable instead of
		// setting it to "".
		lang ? ::setenv("LANG", lang, 1) : ::unsetenv("LANG");
		lc_all ? ::setenv("LC_ALL", lc_all, 1) : ::unsetenv("LC_ALL");
		init_i18n();
		std::cerr << "locale=" << get_locale() << " hello=" << translate("Hello") << "\n";
		// The child has to exit by itself: a death test whose statement returns counts as failed.
		std::exit(0);
	}

	test_support::temp_dir dir_;
};

TEST_F(Translations, LocaleChoiceAndFallBacks)
{
	for(const char *locale : {"de", "de_AT", "zh_CN", "sr", "fr", "pt", "es_ES"}) {
		catalogue(locale);
	}
	// LANG wins over LC_ALL unless it is unset, empty or "C". Encoding and @ suffixes are dropped,
	// and a country without a catalogue falls back to its language: de_DE.UTF-8 gives de, while
	// de_AT has a catalogue and stays. With no catalogue at all, as for it_IT, the language is
	// still reported but the text stays as it was.
	const struct {
		const char *lang;
		const char *lc_all;
		const char *report;
	} cases[] = {
	    {nullptr, nullptr, "locale= hello=Hello"},
	    {"de_DE.UTF-8", nullptr, "locale=de hello=Hello-de"},
	    {"de_AT.UTF-8", nullptr, "locale=de_AT hello=Hello-de_AT"},
	    {"de", "fr", "locale=de hello=Hello-de"},
	    {"zh-Hans", nullptr, "locale=zh_CN hello=Hello-zh_CN"},
	    {"sr@latin", nullptr, "locale=sr hello=Hello-sr"},
	    {"fr_FR.UTF-8@euro", nullptr, "locale=fr hello=Hello-fr"},
	    {"C", "de_CH.UTF-8", "locale=de hello=Hello-de"},
	    {"", "pt_BR", "locale=pt hello=Hello-pt"},
	    {nullptr, "es_ES@x", "locale=es_ES hello=Hello-es_ES"},
	    {"it_IT", nullptr, "locale=it hello=Hello"},
	    {"x", nullptr, "locale=x hello=Hello"},
	};
	for(const auto &c : cases) {
		// The pattern lets other output come before the report, but the report must be the whole
		// last line.
		EXPECT_EXIT(init_and_report(c.lang, c.lc_all, dir_.path()), ::testing::ExitedWithCode(0),
		            "(^|\n)" + std::string(c.report) + "\n$")
		    << "LANG=" << (c.lang ? c.lang : "(unset)") << " LC_ALL=" << (c.lc_all ? c.lc_all : "(unset)");
	}
}

// Translated string values take their text from the catalogue.
TEST_F(Translations, TranslatedStringValuesUseTheCatalogue)
{
	catalogue("fr");
	// Done inline because the value has to be created in the same child that loaded the catalogue;
	// init_and_report exits before it could be.
	EXPECT_EXIT(
	    {
		    if(::chdir(dir_.path().c_str()) != 0) {
			    std::exit(2);
		    }
		    ::setenv("LANG", "fr", 1);
		    ::unsetenv("LC_ALL");
		    init_i18n();
		    std::cerr << "value=" << variant::create_translated_string("Hello").as_string() << "\n";
		    std::exit(0);
	    },
	    ::testing::ExitedWithCode(0), "(^|\n)value=Hello-fr\n$");
}

TEST_F(Translations, BigEndianCatalogueLoadsNothing)
{
	// The catalogue is valid apart from its byte order. The locale is still chosen, yet no text is
	// taken from the file.
	catalogue("de", "--endianness=big");
	EXPECT_EXIT(init_and_report("de", nullptr, dir_.path()), ::testing::ExitedWithCode(0),
	            "(^|\n)locale=de hello=Hello\n$");
}

// A little-endian MO file by hand: entries (source, translation), then the
// descriptor of entry `broken` pointed past the end when it is set.
std::string handmade_mo(const std::vector<std::pair<std::string, std::string>> &entries, int broken = -1)
{
	// Descriptors go straight into out while the text gathers in strings and is appended last, so
	// each offset must count the header and both tables in advance. With one entry the text starts
	// at 28 + 16 = 44; "Hello" and its zero byte take 6 bytes, which puts the translation at 50.
	std::string out;
	const auto u32 = [&](uint32_t v) {
		for(int i = 0; i < 4; ++i) {
			out += char((v >> (8 * i)) & 0xff);
		}
	};
	const uint32_t n = uint32_t(entries.size());
	uint32_t data = 28 + 16 * n;
	u32(0x950412de);
	u32(0);
	u32(n);
	u32(28);
	u32(28 + 8 * n);
	u32(0); // no hash table
	u32(0);
	std::string strings;
	for(int side = 0; side < 2; ++side) {
		for(uint32_t i = 0; i < n; ++i) {
			const std::string &s = side == 0 ? entries[i].first : entries[i].second;
			// The stored length leaves out the closing zero byte, but the running offset has to
			// step over it.
			u32(uint32_t(s.size()));
			u32(int(i) == broken && side == 1 ? 0xfffffff0u : data);
			strings += s + '\0';
			data += uint32_t(s.size() + 1);
		}
	}
	return out + strings;
}

TEST_F(Translations, HandmadeCatalogues)
{
	// Of two entries with the same source the later one wins. A descriptor pointing outside the
	// file loses its own entry but not the ones before it. Cutting at 19 bytes ends inside the
	// 28-byte header, and cutting at 30 leaves the header whole but the first table incomplete;
	// both load nothing.
	const struct {
		std::string mo;
		const char *report;
	} cases[] = {
	    {handmade_mo({{"", "header"}, {"Hello", "first"}, {"Hello", "second"}}), "locale=de hello=second"},
	    {handmade_mo({{"Hello", "kept"}, {"x", "y"}, {"Hello", "never"}}, 2), "locale=de hello=kept"},
	    {handmade_mo({{"Hello", "lost"}}, 0), "locale=de hello=Hello"},
	    {handmade_mo({}), "locale=de hello=Hello"},
	    {handmade_mo({{"Hello", "cut"}}).substr(0, 19), "locale=de hello=Hello"},
	    {handmade_mo({{"Hello", "no table"}}).substr(0, 30), "locale=de hello=Hello"},
	};
	for(const auto &c : cases) {
		GTEST_ASSERT_TRUE(sys::write_file(mo_path("de"), c.mo));
		EXPECT_EXIT(init_and_report("de", nullptr, dir_.path()), ::testing::ExitedWithCode(0),
		            "(^|\n)" + std::string(c.report) + "\n$");
	}
}

TEST_F(Translations, ModuleCatalogueWinsAndDocumentsAreTranslated)
{
	catalogue("de");
	catalogue("de", "", "modules/m/");
	GTEST_ASSERT_TRUE(sys::write_file(dir_.path() + "/modules/m/module.cfg", "{min_engine_version: 1.0}"));
	// The module's catalogue says Hello-de as well: rewrite it to tell them apart.
	GTEST_ASSERT_TRUE(sys::write_file(mo_path("de", "modules/m/"), handmade_mo({{"Hello", "Hallo"}})));
	const std::string dir = dir_.path();
	// The module is loaded before init_i18n, so its catalogue is known when translations are read,
	// and its Hallo beats the Hello-de of the main one. Only text between tildes is translated: b
	// stays Hello although a translation exists, and c has none. Writing the document gives back
	// the source text with its tildes, not the translation.
	EXPECT_EXIT(
	    {
		    if(::chdir(dir.c_str()) != 0) {
			    std::exit(2);
		    }
		    ::setenv("LANG", "de_DE", 1);
		    module::load("m");
		    init_i18n();
		    const variant doc = json::parse("{a: ~Hello~, b: 'Hello', c: ~Other~}");
		    std::cerr << doc["a"].as_string() << " " << doc["b"].as_string() << " " << doc["c"].as_string() << " "
		              << doc.write_json(false) << "\n";
		    std::exit(0);
	    },
	    ::testing::ExitedWithCode(0), "(^|\n)Hallo Hello Other \\{\"a\":~Hello~,\"b\":\"Hello\",\"c\":~Other~\\}\n$");
}

TEST(Translate, UnknownTextIsReturnedItself)
{
	const std::string text = "not in any catalogue";
	// Addresses are compared, not text: without a translation the result is a reference to the
	// argument, so it lives only as long as the argument does.
	EXPECT_EQ(&translate(text), &text);
	const std::string empty;
	EXPECT_EQ(&translate(empty), &empty);
}
} // namespace
