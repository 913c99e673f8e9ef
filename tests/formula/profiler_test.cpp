#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <utility>

#include "formula/profiler.hpp"
#include "support/system_tools.hpp"
#include "values/formula_call_stack.hpp"
#include "values/variant.hpp"

namespace
{
// Object types stand in by address: the profiler only keeps their identity
// and asks the annotator for their texts. Expressions are call stack frames
// with a fixed location and evaluation count.
char type_storage[2];
const void *const ANT = &type_storage[0];
const void *const BAT = &type_storage[1];

struct fake_frame : call_stack_frame {
	explicit fake_frame(std::string where) : location(std::move(where)) {}
	const variant &frame_formula_text() const override { return text; }
	std::string frame_location() const override { return location; }
	const std::string &frame_source() const override { return location; }
	int frame_evaluation_count() const override { return evaluations; }

	variant text;
	std::string location;
	int evaluations = 0;
};
fake_frame frame_a("a.cfg 1 (column 2)"), frame_b("b.cfg 3 (column 4)");
const call_stack_frame *const EXPR_A = &frame_a;
const call_stack_frame *const EXPR_B = &frame_b;

// Names the two stand-in types and events 0 and 1.
class fake_annotator : public profiler_annotator
{
public:
	std::string object_type_id(const void *type) const override { return type == ANT ? "ant" : "bat"; }
	std::string object_event_name(int id) const override { return id == 0 ? "create" : "process"; }
};

using test_support::file_contents;

void stop_timer()
{
	const itimerval off{};
	setitimer(ITIMER_PROF, &off, nullptr);
}

void sample()
{
	profiler_signal_handler(SIGPROF);
}

void samples(int n)
{
	for(int i = 0; i != n; ++i) {
		sample();
	}
}

// The report's " OVER <frames> FRAMES" line depends on every frame the
// process has pumped; tests compare the rest.
std::string without_frame_count(const std::string &report)
{
	return std::regex_replace(report, std::regex(" OVER [0-9]+ FRAMES"), " OVER N FRAMES");
}

class Profiler : public testing::Test
{
protected:
	void SetUp() override
	{
		saved_annotator_ = set_profiler_annotator(&annotator_);
		report_path_ = testing::TempDir() + "tarnwick_profile_" + std::to_string(getpid()) + ".txt";
		std::remove(report_path_.c_str());
	}
	void TearDown() override
	{
		set_profiler_annotator(saved_annotator_);
		std::remove(report_path_.c_str());
	}

	// Profiling with the timer off, so that only the samples a test takes
	// itself count.
	std::unique_ptr<profiler_manager> start_quietly(const char *file)
	{
		testing::internal::CaptureStderr();
		auto manager = std::make_unique<profiler_manager>(file);
		stop_timer();
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "SETTING UP PROFILING...\n");
		return manager;
	}

	std::string report_path_;

private:
	fake_annotator annotator_;
	const profiler_annotator *saved_annotator_ = nullptr;
};

TEST_F(Profiler, SummaryCountsSamplesSinceThePreviousSummary)
{
	EXPECT_EQ(get_profile_summary(), "");
	auto manager = start_quietly(report_path_.c_str());
	samples(8);
	{
		profiler_event_scope bat(BAT, 1);
		samples(2);
		profiler_event_scope ant(ANT, 0);
		samples(3);
	}
	EXPECT_EQ(get_profile_summary(), "PROFILE: 13 CPU. 5 IN KSL ant 3 bat 2 ");
	EXPECT_EQ(get_profile_summary(), "PROFILE: 0 CPU. 0 IN KSL ");
}

TEST_F(Profiler, ReportToStandardErrorSplitsSamplesAndExpressions)
{
	auto manager = start_quietly("");
	sample();
	{
		profiler_event_scope ant(ANT, 0);
		push_call_stack(EXPR_A);
		push_call_stack(EXPR_B);
		samples(2); // the second finds a snapshot pending and keeps it
		profiler_pump();
		ant.set_executing_commands();
		sample();
		profiler_pump();
		pop_call_stack();
		sample();
		profiler_pump();
		pop_call_stack();
	}
	profiler_pump();
	testing::internal::CaptureStderr();
	manager.reset();
	EXPECT_EQ(without_frame_count(testing::internal::GetCapturedStderr()),
	          "===\n=== PROFILE REPORT ===\n"
	          "TOTAL SAMPLES: 5\n"
	          "20% (1) CORE ENGINE (non-KSL processing)\n"
	          "40% (2) ant:create:KSL\n"
	          "40% (2) ant:create:CMD\n"
	          "\n\nPROFILE BROKEN DOWN INTO KSL EXPRESSIONS:\n\nTOTAL SAMPLES: 3\n OVER N FRAMES\n"
	          "SELF TIME:\n"
	          "66% (2) b.cfg 3 (column 4) (called 0 times per frame)\n"
	          "33% (1) a.cfg 1 (column 2) (called 0 times per frame)\n"
	          "\n\nCUMULATIVE TIME:\n"
	          "100% (3) a.cfg 1 (column 2) (called 0 times per frame)\n"
	          "66% (2) b.cfg 3 (column 4) (called 0 times per frame)\n"
	          "=== END PROFILE REPORT ===\n");
	EXPECT_EQ(get_profile_summary(), "");
}

TEST_F(Profiler, ReportOfACoreOnlyRunGoesToTheFile)
{
	auto manager = start_quietly(report_path_.c_str());
	samples(3);
	manager.reset();
	EXPECT_EQ(without_frame_count(file_contents(report_path_)),
	          "TOTAL SAMPLES: 3\n100% (3) CORE ENGINE (non-KSL processing)\n"
	          "\n\nPROFILE BROKEN DOWN INTO KSL EXPRESSIONS:\n\nTOTAL SAMPLES: 0\n OVER N FRAMES\n"
	          "SELF TIME:\n\n\nCUMULATIVE TIME:\n");
}

TEST_F(Profiler, NoSamplesNoReport)
{
	auto manager = start_quietly(report_path_.c_str());
	manager.reset();
	EXPECT_FALSE(std::ifstream(report_path_).good());
	profiler_manager off(nullptr);
	EXPECT_EQ(get_profile_summary(), "");
}

TEST_F(Profiler, FullSampleArrayDropsObjectSamplesOnly)
{
	auto manager = start_quietly(report_path_.c_str());
	{
		profiler_event_scope bat(BAT, 1);
		samples(10001);
	}
	sample();
	manager.reset();
	const std::string report = file_contents(report_path_);
	EXPECT_EQ(report.substr(0, report.find("\n\n")), "TOTAL SAMPLES: 10001\n"
	                                                 "0% (1) CORE ENGINE (non-KSL processing)\n"
	                                                 "99% (10000) bat:process:KSL");
}

// A scope opened while profiling is off records nothing, now or once
// profiling starts inside it: what the sampler sees is what it sees with no
// such scope at all, and marking the scope's commands marks no other scope.
TEST_F(Profiler, EventScopesOpenedWhileProfilingIsOffRecordNothing)
{
	const auto profile = [&](bool outer_scope) {
		std::remove(report_path_.c_str());
		std::unique_ptr<profiler_event_scope> outer;
		if(outer_scope) {
			outer = std::make_unique<profiler_event_scope>(BAT, 1);
			outer->set_executing_commands();
		}
		auto manager = start_quietly(report_path_.c_str());
		sample();
		{
			profiler_event_scope ant(ANT, 0);
			if(outer) {
				outer->set_executing_commands();
			}
			samples(2);
			profiler_event_scope inner(BAT, 1);
			sample();
		}
		outer.reset();
		samples(3);
		manager.reset();
		return without_frame_count(file_contents(report_path_));
	};
	const std::string general = profile(false);
	EXPECT_EQ(general.substr(0, general.find("\n\n")), "TOTAL SAMPLES: 7\n"
	                                                   "57% (4) CORE ENGINE (non-KSL processing)\n"
	                                                   "28% (2) ant:create:KSL\n"
	                                                   "14% (1) bat:process:KSL");
	EXPECT_EQ(profile(true), general);
	// Closed after profiling started, the outer scope left the depth as it was.
	auto manager = start_quietly(report_path_.c_str());
	sample();
	EXPECT_EQ(get_profile_summary(), "PROFILE: 1 CPU. 0 IN KSL ");
}

TEST_F(Profiler, OnlyTheMainThreadIsSampled)
{
	auto manager = start_quietly(report_path_.c_str());
	std::thread other([] { samples(5); });
	other.join();
	sample();
	EXPECT_EQ(get_profile_summary(), "PROFILE: 1 CPU. 0 IN KSL ");
}

TEST_F(Profiler, FrameInstrumentationReportsThePeriodsProbes)
{
	static const char draw[] = "DRAW";
	static const char other_draw[] = "DRAW";
	{
		instrument disabled(draw);
	}
	auto manager = start_quietly(report_path_.c_str());
	frame_instrumentation_report();
	{
		instrument a(draw);
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	{
		instrument b(draw);
		instrument c(other_draw);
	}
	testing::internal::CaptureStderr();
	frame_instrumentation_report();
	frame_instrumentation_report();
	const std::string err = testing::internal::GetCapturedStderr();
	// Probes are keyed by the identity of their name, not its text.
	EXPECT_TRUE(std::regex_match(err, std::regex("FRAME INSTRUMENTATION TOTAL TIME: [0-9]+us\\. INSTRUMENTS: "
	                                             "(DRAW: [0-9]+us \\([0-9]+%\\) in [12] calls; ){2}\n")))
	    << err;
	EXPECT_NE(err.find(" in 2 calls; "), std::string::npos);
	EXPECT_NE(err.find(" in 1 calls; "), std::string::npos);
}

// A fresh process, so that the frame count starts at zero; the real timer
// samples a busy loop, and "--profile" alone reports to standard error.
TEST(ProfilerDeathTest, WholeRunWithTheRealTimer)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const auto run = [] {
		static fake_frame unknown("(UNKNOWN LOCATION)");
		unknown.evaluations = 10;
		{
			profiler_manager manager("");
			for(int frame = 1; frame <= 100; ++frame) {
				{
					instrument draw("DRAW");
				}
				profiler_pump();
				if(frame == 50 || frame == 99 || frame == 100) {
					std::cerr << "FRAME " << frame << "\n";
				}
			}
			profiler_event_scope busy(ANT, 0);
			push_call_stack(&unknown);
			const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
			for(volatile unsigned spin = 0; std::chrono::steady_clock::now() < until; spin = spin + 1) {
			}
			profiler_pump();
			pop_call_stack();
		}
		std::exit(0);
	};
	EXPECT_EXIT(run(), testing::ExitedWithCode(0),
	            "SETTING UP PROFILING...\nFRAME 50\nFRAME 99\nFRAME INSTRUMENTATION TOTAL TIME: [0-9]+us\\. "
	            "INSTRUMENTS: DRAW: [0-9]+us \\([0-9]+%\\) in 100 calls; \nFRAME 100\n"
	            "===\n=== PROFILE REPORT ===\nTOTAL SAMPLES: [0-9]+\n.*\\(object type\\):0:KSL\n.*"
	            "TOTAL SAMPLES: 1\n OVER 101 FRAMES\nSELF TIME:\n100% \\(1\\) \\(UNKNOWN LOCATION\\) \\(called "
	            "0\\.0990099 times per frame\\)\n.*=== END PROFILE REPORT ===\n");
}

// The timer samples while the call stack grows far beyond the capacity kept
// for it, so that its storage moves: the handler must skip a stack that is
// moving, never read it, and sample it again once it has settled.
TEST_F(Profiler, SamplingSurvivesACallStackThatMoves)
{
	testing::internal::CaptureStderr();
	auto manager = std::make_unique<profiler_manager>(report_path_.c_str());
	const auto push_and_pop = [](int depth) {
		for(int i = 0; i != depth; ++i) {
			push_call_stack(i % 2 ? EXPR_A : EXPR_B);
		}
		for(int i = 0; i != depth; ++i) {
			pop_call_stack();
		}
		profiler_pump();
	};
	for(int depth = 70000; depth <= 1 << 20; depth *= 2) {
		push_and_pop(depth);
	}
	const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
	while(std::chrono::steady_clock::now() < until) {
		push_and_pop(100);
	}
	manager.reset();
	testing::internal::GetCapturedStderr();
	const std::string report = file_contents(report_path_);
	EXPECT_TRUE(std::regex_search(report, std::regex("KSL EXPRESSIONS:\n\nTOTAL SAMPLES: [1-9]"))) << report;
}
} // namespace
