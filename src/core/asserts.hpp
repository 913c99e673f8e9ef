#pragma once
// The engine's one way of reporting a failed check.
//
// Every check is written with one of the ASSERT_* forms below. A failed check
// builds one message, "<source path>:<line> <FORM TEXT>...\n", and then either
//  - throws validation_failure_exception while an assert_recover_scope is
//    alive on this thread (tools, dialogs and request handlers that expect
//    bad content open one around the risky work), or
//  - writes the message and the formula call stack to standard error, queues
//    a crash report and aborts the process.
//
// The recovery counter is kept per thread: a scope guards the work of the
// thread that opened it, so a failure on another thread never turns into an
// exception that nothing there is prepared to catch.

#include <cstddef>
#include <functional>
#include <sstream>
#include <string>

// The exception a failed check throws inside a recovery scope. `msg` is the
// complete message, location prefix and trailing newline included.
class validation_failure_exception
{
public:
	explicit validation_failure_exception(const std::string &m);
	std::string msg;
};

// A failure message as the user of a tool reads it: what is wrong, without
// the checks' source locations and form texts, a script failure's "ERROR: "
// and the formula call stack that such a report goes on with.
std::string readable_failure(const std::string &msg);

namespace assert_detail
{
// The number of recovery scopes alive on this thread. Scopes open around
// every script call, so opening one stays a few instructions.
inline int &recover_scope_depth()
{
	static thread_local int depth = 0;
	return depth;
}
} // namespace assert_detail

// While at least one scope is alive on this thread, failed checks throw.
class assert_recover_scope
{
public:
	assert_recover_scope() { ++assert_detail::recover_scope_depth(); }
	~assert_recover_scope() { --assert_detail::recover_scope_depth(); }
	assert_recover_scope(const assert_recover_scope &) = delete;
	assert_recover_scope &operator=(const assert_recover_scope &) = delete;
};

namespace assert_detail
{
inline int &quiet_scope_depth()
{
	static thread_local int depth = 0;
	return depth;
}
} // namespace assert_detail

// While alive, a failed check that throws (inside a recovery scope) writes
// nothing: for a caller that reports the failure itself, in its own words.
class assert_quiet_scope
{
public:
	assert_quiet_scope() { ++assert_detail::quiet_scope_depth(); }
	~assert_quiet_scope() { --assert_detail::quiet_scope_depth(); }
	assert_quiet_scope(const assert_quiet_scope &) = delete;
	assert_quiet_scope &operator=(const assert_quiet_scope &) = delete;
};

namespace assert_detail
{
// The first line of a failure reported before, whose repeats are not
// written again (see assert_repeat_scope); null when there is none.
inline const std::string *&repeated_failure()
{
	static thread_local const std::string *first_line = nullptr;
	return first_line;
}
} // namespace assert_detail

// The first line of a failure's message, without its newline.
inline std::string failure_first_line(const std::string &msg)
{
	return msg.substr(0, msg.find('\n'));
}

// Whether a failure with this message is a repeat that an
// assert_repeat_scope holds back.
inline bool failure_held_back(const std::string &msg)
{
	const std::string *first_line = assert_detail::repeated_failure();
	return first_line && msg.compare(0, msg.find('\n'), *first_line) == 0;
}

// While alive, a failure that throws (inside a recovery scope) and whose
// first line is `*first_line` writes nothing: whoever opened the scope
// reported that very failure once and counts its repeats instead. A null
// text holds nothing back; an inner scope replaces the outer one's text.
class assert_repeat_scope
{
public:
	explicit assert_repeat_scope(const std::string *first_line) : saved_(assert_detail::repeated_failure())
	{
		assert_detail::repeated_failure() = first_line;
	}
	~assert_repeat_scope() { assert_detail::repeated_failure() = saved_; }
	assert_repeat_scope(const assert_repeat_scope &) = delete;
	assert_repeat_scope &operator=(const assert_repeat_scope &) = delete;

private:
	const std::string *saved_;
};

inline bool assert_recover_scope_active()
{
	return assert_detail::recover_scope_depth() != 0;
}

// Writes the formula call stack text and a newline to standard error.
void print_formula_call_stack();

// Queues a crash record under the current level and flushes statistics; does
// nothing when no level is current.
void send_crash_report(const std::string &msg);

// Takes the failure road with a complete message (location prefix and
// trailing newline already included). Never returns.
[[noreturn]] void assert_fail(const std::string &msg);

namespace assert_detail
{
template <typename T> void stream_value(std::ostream &s, const T &v)
{
	s << v;
}
inline void stream_value(std::ostream &s, bool v)
{
	s << (v ? 1 : 0);
}

inline void stream_parts(std::ostream &) {}
template <typename T, typename... Rest> void stream_parts(std::ostream &s, const T &first, const Rest &...rest)
{
	stream_value(s, first);
	stream_parts(s, rest...);
}

template <typename A, typename B>
[[noreturn]] void fail_binary(const char *location, const char *form, const char *ta, const char *op, const char *tb,
                              const A &a, const B &b)
{
	std::ostringstream s;
	s << location << form << ta << op << tb << ": ";
	stream_value(s, a);
	s << op;
	stream_value(s, b);
	s << "\n";
	assert_fail(s.str());
}

[[noreturn]] void fail_index(const char *location, const char *ti, long long index, const char *tv, std::size_t size);

template <typename Index, typename Vector>
void check_index(const char *location, const char *ti, const Index &index, const char *tv, const Vector &v)
{
	const long long i = static_cast<long long>(index);
	if(i < 0 || static_cast<unsigned long long>(i) >= static_cast<unsigned long long>(v.size())) {
		fail_index(location, ti, i, tv, v.size());
	}
}
} // namespace assert_detail

#define TARNWICK_STRINGIZE2(x) #x
#define TARNWICK_STRINGIZE(x) TARNWICK_STRINGIZE2(x)
// The build maps __FILE__ to the path relative to the source root.
#define TARNWICK_LOCATION __FILE__ ":" TARNWICK_STRINGIZE(__LINE__)

#define ASSERT_MSG(cond, ...)                                                                                          \
	do {                                                                                                               \
		if(!(cond)) {                                                                                                  \
			std::ostringstream assert_stream_;                                                                         \
			assert_stream_ << TARNWICK_LOCATION " ASSERTION FAILED: ";                                                 \
			assert_detail::stream_parts(assert_stream_, __VA_ARGS__);                                                  \
			assert_stream_ << "\n";                                                                                    \
			assert_fail(assert_stream_.str());                                                                         \
		}                                                                                                              \
	} while(0)

#define TARNWICK_ASSERT_BINARY(a, b, holds, form, op)                                                                  \
	do {                                                                                                               \
		const auto &assert_a_ = (a);                                                                                   \
		const auto &assert_b_ = (b);                                                                                   \
		if(!(assert_a_ holds assert_b_)) {                                                                             \
			assert_detail::fail_binary(TARNWICK_LOCATION, form, #a, op, #b, assert_a_, assert_b_);                     \
		}                                                                                                              \
	} while(0)

#define ASSERT_EQ(a, b) TARNWICK_ASSERT_BINARY(a, b, ==, " ASSERT EQ FAILED: ", " != ")
#define ASSERT_NE(a, b) TARNWICK_ASSERT_BINARY(a, b, !=, " ASSERT NE FAILED: ", " == ")
#define ASSERT_GE(a, b) TARNWICK_ASSERT_BINARY(a, b, >=, " ASSERT GE FAILED: ", " < ")
#define ASSERT_GT(a, b) TARNWICK_ASSERT_BINARY(a, b, >, " ASSERT GT FAILED: ", " <= ")
#define ASSERT_LE(a, b) TARNWICK_ASSERT_BINARY(a, b, <=, " ASSERT LE FAILED: ", " > ")
#define ASSERT_LT(a, b) TARNWICK_ASSERT_BINARY(a, b, <, " ASSERT LT FAILED: ", " >= ")

#define ASSERT_INDEX_INTO_VECTOR(i, v) assert_detail::check_index(TARNWICK_LOCATION, #i, (i), #v, (v))
