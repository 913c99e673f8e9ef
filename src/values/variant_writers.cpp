// The four ways a value becomes text: formula text, JSON (compact and
// indented), the plain string form and the debug dump.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/asserts.hpp"
#include "core/decimal.hpp"
#include "core/preferences.hpp"
#include "values/evaluation_budget.hpp"
#include "values/formula_callable.hpp"
#include "values/formula_fwd.hpp"
#include "values/formula_runtime.hpp"
#include "values/pml_formula_callable.hpp"
#include "values/type_error.hpp"
#include "values/variant.hpp"
#include "values/variant_map_type.hpp"
#include "values/variant_records.hpp"

namespace
{
void append_decimal(std::string &out, int64_t raw)
{
	char buf[32];
	out.append(buf, size_t(write_decimal(buf, decimal::from_raw_value(raw))));
}

std::string formula_source(const game_logic::const_formula_ptr &f)
{
	const game_logic::formula_runtime *runtime = game_logic::get_formula_runtime();
	return f && runtime ? runtime->formula_text(*f) : std::string();
}

const game_logic::pml_serializable_formula_callable *serializable(const game_logic::formula_callable *c)
{
	return dynamic_cast<const game_logic::pml_serializable_formula_callable *>(c);
}

// The text forms made for formulas (formula text, plain text) are strings
// like any other: the value size limit holds for them as they grow, checked
// before a string is appended and after each list or map, so that a list
// whose rows share one row fails at the limit instead of writing out every
// copy. Between those checks only numbers and other short texts are
// written, a few bytes for every element that the list itself holds.
inline void check_text_size(const std::string &out)
{
	check_value_size(out.size(), "a string");
}

// ---- formula text of strings ----

bool has_char(const std::string &text, char c)
{
	return text.find(c) != std::string::npos;
}

// True when every ')' (or other closer) closes an earlier opener, as a
// q-string of that bracket pair needs.
bool brackets_balance(const std::string &text, char open, char close)
{
	int depth = 0;
	for(char c : text) {
		depth += c == open ? 1 : (c == close ? -1 : 0);
		if(depth < 0) {
			return false;
		}
	}
	return depth == 0;
}

// Formula string literals have no escapes: the text must go between
// delimiters it does not hold. Apostrophes first, tildes next (their usual
// forms), then the other literal forms the tokenizer reads.
void append_formula_string(std::string &out, const std::string &text)
{
	if(text.size() >= 1 && text.front() == '~' && text.back() == '~') {
		// Already a translatable literal, as verbatim formula reading keeps it.
		out += text;
		return;
	}
	static const struct {
		const char *open;
		char close;
	} forms[] = {{"'", '\''}, {"~", '~'}, {"\"", '"'}, {"q#", '#'}, {"q^", '^'}};
	for(const auto &form : forms) {
		if(!has_char(text, form.close)) {
			out += form.open;
			out += text;
			out += form.close;
			return;
		}
	}
	static const char brackets[][2] = {{'(', ')'}, {'{', '}'}, {'[', ']'}};
	for(const auto &pair : brackets) {
		if(brackets_balance(text, pair[0], pair[1])) {
			out += 'q';
			out += pair[0];
			out += text;
			out += pair[1];
			return;
		}
	}
	raise_variant_error("cannot write this text as a formula string literal (it holds every quote character): " +
	                    variant(text).to_debug_string());
}

// ---- JSON strings ----

bool needs_json_escape(unsigned char c, char delimiter)
{
	return c < 0x20 || c == '\\' || c == static_cast<unsigned char>(delimiter);
}

// The text between two delimiters, with a backslash before every backslash
// and every delimiter inside, and control characters as JSON escapes ("\n",
// "\t", "\u0001"), so that strict JSON readers take the output.
void write_json_string(std::ostream &s, const std::string &text, char delimiter)
{
	s << delimiter;
	const auto first = std::find_if(text.begin(), text.end(), [delimiter](char c) {
		return needs_json_escape(static_cast<unsigned char>(c), delimiter);
	});
	if(first == text.end()) {
		s << text;
	} else {
		s.write(text.data(), first - text.begin());
		for(auto it = first; it != text.end(); ++it) {
			const auto c = static_cast<unsigned char>(*it);
			if(!needs_json_escape(c, delimiter)) {
				s << *it;
				continue;
			}
			switch(c) {
			case '\n':
				s << "\\n";
				break;
			case '\t':
				s << "\\t";
				break;
			case '\r':
				s << "\\r";
				break;
			case '\b':
				s << "\\b";
				break;
			case '\f':
				s << "\\f";
				break;
			default:
				if(c < 0x20) {
					static const char hex[] = "0123456789abcdef";
					const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
					s.write(escape, sizeof(escape));
				} else {
					s << '\\' << *it;
				}
			}
		}
	}
	s << delimiter;
}

// A value the preprocessor computes when the document is read.
void write_json_eval(std::ostream &s, const std::string &formula_text)
{
	write_json_string(s, "@eval " + formula_text, '"');
}

// A string key is its text; any other key is its formula text, which the
// preprocessor reads back as the same key.
void write_json_key(std::ostream &s, const variant &key)
{
	if(key.is_string()) {
		write_json_string(s, key.as_string(), '"');
	} else {
		std::string text;
		key.serialize_to_string(text);
		write_json_eval(s, text);
	}
}

std::string function_json_text(const variant_fn &fn)
{
	const bool rebind = serializable(fn.closure.get()) != nullptr;
	std::string text = rebind ? "delay_until_end_of_loading(q(bind_closure(" : "";
	text += "def(";
	const size_t first_default = fn.arg_names.size() - fn.default_args.size();
	for(size_t i = 0; i != fn.arg_names.size(); ++i) {
		if(i != 0) {
			text += ",";
		}
		text += fn.arg_names[i];
		if(i >= first_default) {
			text += "=";
			fn.default_args[i - first_default].serialize_to_string(text);
		}
	}
	text += ") " + formula_source(fn.body);
	if(rebind) {
		text += ",";
		variant(fn.closure.get()).serialize_to_string(text);
		text += ")))";
	}
	return text;
}
} // namespace

// ---- formula text ----

void variant::serialize_to_string(std::string &out) const
{
	switch(type_) {
	case VARIANT_TYPE_NULL:
		out += "null";
		break;
	case VARIANT_TYPE_BOOL:
		out += int_value_ ? "true" : "false";
		break;
	case VARIANT_TYPE_INT:
		out += std::to_string(int_value_);
		break;
	case VARIANT_TYPE_DECIMAL:
		append_decimal(out, decimal_value_);
		break;
	case VARIANT_TYPE_CALLABLE:
		if(const auto *obj = serializable(callable_)) {
			out += "deserialize('" + game_logic::serialization_identity(obj) + "')";
		} else {
			callable_->serialize_to_string(out);
		}
		break;
	case VARIANT_TYPE_CALLABLE_LOADING:
		ASSERT_MSG(false, "TRIED TO SERIALIZE A VARIANT LOADING");
		break;
	case VARIANT_TYPE_LIST:
		out += "[";
		for(const variant *e = list_->begin; e != list_->end; ++e) {
			game_logic::count_evaluation_work(1);
			if(e != list_->begin) {
				out += ",";
			}
			e->serialize_to_string(out);
		}
		out += "]";
		check_text_size(out);
		break;
	case VARIANT_TYPE_STRING:
		check_value_size(uint64_t(out.size()) + string_->text().size(), "a string");
		append_formula_string(out, string_->text());
		break;
	case VARIANT_TYPE_MAP: {
		out += "{";
		bool first = true;
		for(const auto &entry : map_->elements) {
			game_logic::count_evaluation_work(1);
			if(!first) {
				out += ",";
			}
			first = false;
			entry.first.serialize_to_string(out);
			out += ": ";
			entry.second.serialize_to_string(out);
		}
		out += "}";
		check_text_size(out);
		break;
	}
	case VARIANT_TYPE_FUNCTION:
		std::cerr << "ATTEMPT TO SERIALIZE FUNCTION: " << formula_source(fn_->body) << "\n";
		raise_variant_error("cannot write a function value as formula text: " + to_debug_string());
	default:
		raise_variant_error("cannot write this value as formula text: " + to_debug_string());
	}
}

// ---- JSON ----

void variant::write_json(std::ostream &s) const
{
	switch(type_) {
	case VARIANT_TYPE_NULL:
	case VARIANT_TYPE_BOOL:
	case VARIANT_TYPE_INT:
	case VARIANT_TYPE_DECIMAL: {
		std::string text;
		serialize_to_string(text);
		s << text;
		break;
	}
	case VARIANT_TYPE_CALLABLE: {
		std::string text;
		serialize_to_string(text);
		write_json_eval(s, text);
		break;
	}
	case VARIANT_TYPE_LIST:
		s << "[";
		for(const variant *e = list_->begin; e != list_->end; ++e) {
			if(e != list_->begin) {
				s << ",";
			}
			e->write_json(s);
		}
		s << "]";
		break;
	case VARIANT_TYPE_STRING:
		if(const std::string *untranslated = string_->untranslated()) {
			write_json_string(s, *untranslated, '~');
		} else {
			write_json_string(s, string_->text(), '"');
		}
		break;
	case VARIANT_TYPE_MAP: {
		s << "{";
		bool first = true;
		for(const auto &entry : map_->elements) {
			if(!first) {
				s << ",";
			}
			first = false;
			write_json_key(s, entry.first);
			s << ":";
			entry.second.write_json(s);
		}
		s << "}";
		break;
	}
	case VARIANT_TYPE_FUNCTION:
		write_json_eval(s, function_json_text(*fn_));
		break;
	default:
		raise_variant_error("illegal type to serialize to json: " + to_debug_string());
	}
}

void variant::write_json_pretty(std::ostream &s, const std::string &indent) const
{
	if(type_ == VARIANT_TYPE_LIST) {
		bool nested = false;
		for(const variant *e = list_->begin; e != list_->end && !nested; ++e) {
			nested = e->is_list() || e->is_map();
		}
		if(!nested) {
			write_json(s);
			return;
		}
		const std::string inner = indent + "\t";
		s << "[";
		for(const variant *e = list_->begin; e != list_->end; ++e) {
			s << "\n" << inner;
			e->write_json_pretty(s, inner);
			if(e + 1 != list_->end) {
				s << ",";
			}
		}
		s << "\n" << indent << "]";
	} else if(type_ == VARIANT_TYPE_MAP) {
		const std::string inner = indent + "\t";
		s << "{";
		size_t remaining = map_->elements.size();
		for(const auto &entry : map_->elements) {
			s << "\n" << inner;
			write_json_key(s, entry.first);
			s << ": ";
			entry.second.write_json_pretty(s, inner);
			if(--remaining != 0) {
				s << ",";
			}
		}
		s << "\n" << indent << "}";
	} else {
		write_json(s);
	}
}

namespace
{
struct text_limit_reached {
};

// What a message keeps of a longer text: as much as fits, then the writer
// stops.
[[noreturn]] void cut_at_limit(std::string &out, size_t room, const char *text)
{
	out.append(text, room);
	throw text_limit_reached();
}

// A document longer than the reader takes fails.
[[noreturn]] void refuse_long_document(std::string &out, size_t room, const char *)
{
	raise_variant_error("a document of more than " + std::to_string(out.size() + room) +
	                    " bytes would pass the file size limit (--max-file-size=BYTES)");
}

// Collects at most `limit` characters; a write past them goes to
// `past_limit` (given the room left), which stops the writer: a value of
// millions of elements is never written out in full.
class bounded_text_buffer : public std::streambuf
{
public:
	typedef void (*past_limit_handler)(std::string &out, size_t room, const char *text);
	bounded_text_buffer(std::string &out, size_t limit, past_limit_handler past_limit)
	    : out_(out), limit_(limit), past_limit_(past_limit)
	{
	}

protected:
	int_type overflow(int_type c) override
	{
		if(traits_type::eq_int_type(c, traits_type::eof())) {
			return traits_type::not_eof(c);
		}
		const char ch = traits_type::to_char_type(c);
		xsputn(&ch, 1);
		return c;
	}
	std::streamsize xsputn(const char *text, std::streamsize n) override
	{
		const size_t room = limit_ - out_.size();
		if(size_t(n) > room) {
			past_limit_(out_, room, text);
		}
		out_.append(text, size_t(n));
		return n;
	}

private:
	std::string &out_;
	size_t limit_;
	past_limit_handler past_limit_;
};

void cut_message_text(std::string &text)
{
	if(text.size() > variant::MESSAGE_TEXT_LIMIT) {
		text.resize(variant::MESSAGE_TEXT_LIMIT);
		text += "...";
	}
}
} // namespace

// A document is never longer than the reader takes: a value whose lists
// share their rows fails at that size instead of being written out in full.
std::string variant::write_json(bool pretty) const
{
	std::string text;
	const uint64_t limit = std::max<uint64_t>(preferences::max_content_file_size(), preferences::max_value_size());
	bounded_text_buffer buffer(text, size_t(limit), refuse_long_document);
	std::ostream s(&buffer);
	// The buffer's failure goes to the caller, not into the stream's state.
	s.exceptions(std::ios::badbit);
	if(pretty) {
		write_json_pretty(s, "");
	} else {
		write_json(s);
	}
	return text;
}

std::string variant::write_json_for_message() const
{
	std::string text;
	bounded_text_buffer buffer(text, MESSAGE_TEXT_LIMIT, cut_at_limit);
	std::ostream s(&buffer);
	s.exceptions(std::ios::badbit);
	try {
		write_json_pretty(s, "");
	} catch(const text_limit_reached &) {
		text += "...";
	}
	return text;
}

void stream_value(std::ostream &s, const variant &v)
{
	s << v.write_json_for_message();
}

std::ostream &operator<<(std::ostream &s, const variant &v)
{
	return s << v.write_json(true);
}

// ---- plain text ----

std::string variant::string_cast() const
{
	switch(type_) {
	case VARIANT_TYPE_STRING:
		return string_->text();
	case VARIANT_TYPE_CALLABLE:
		return "(object)";
	case VARIANT_TYPE_CALLABLE_LOADING:
		return "(object loading)";
	case VARIANT_TYPE_NULL:
	case VARIANT_TYPE_BOOL:
	case VARIANT_TYPE_INT:
	case VARIANT_TYPE_DECIMAL:
	case VARIANT_TYPE_LIST:
	case VARIANT_TYPE_MAP: {
		std::string text;
		append_string_cast(text);
		return text;
	}
	default:
		// Functions and delayed values have no plain text; their debug form
		// at least names them.
		return to_debug_string();
	}
}

// The elements of lists and maps are appended in turn; a separator goes
// before an element only when the value's own text so far is not empty.
void variant::append_string_cast(std::string &out) const
{
	const size_t start = out.size();
	switch(type_) {
	case VARIANT_TYPE_NULL:
	case VARIANT_TYPE_BOOL:
	case VARIANT_TYPE_INT:
	case VARIANT_TYPE_DECIMAL:
		serialize_to_string(out);
		break;
	case VARIANT_TYPE_STRING:
		check_value_size(uint64_t(out.size()) + string_->text().size(), "a string");
		out += string_->text();
		break;
	case VARIANT_TYPE_LIST:
		for(const variant *e = list_->begin; e != list_->end; ++e) {
			game_logic::count_evaluation_work(1);
			if(out.size() != start) {
				out += ", ";
			}
			e->append_string_cast(out);
		}
		check_text_size(out);
		break;
	case VARIANT_TYPE_MAP:
		for(const auto &entry : map_->elements) {
			game_logic::count_evaluation_work(1);
			if(out.size() != start) {
				out += ",";
			}
			entry.first.append_string_cast(out);
			out += ": ";
			entry.second.append_string_cast(out);
		}
		check_text_size(out);
		break;
	default:
		out += string_cast();
	}
}

// ---- debug text ----

namespace
{
std::string callable_debug_string(const game_logic::formula_callable *c,
                                  std::vector<const game_logic::formula_callable *> &seen)
{
	std::string text = "(" + game_logic::serialization_identity(c) + "){";
	if(std::find(seen.begin(), seen.end(), c) != seen.end()) {
		return text + "...}";
	}
	seen.push_back(c);
	std::vector<game_logic::callable_input> inputs;
	c->get_inputs(&inputs);
	for(size_t i = 0; i != inputs.size() && text.size() <= variant::MESSAGE_TEXT_LIMIT; ++i) {
		if(i != 0) {
			text += ",\n";
		}
		const std::string &name = inputs[i].name;
		const variant value = c->answers_self() && name == "self" ? variant(c) : c->get_value(name);
		text += name + ": " + value.to_debug_string(&seen);
	}
	return text + "}";
}
} // namespace

std::string variant::to_debug_string(std::vector<const game_logic::formula_callable *> *seen) const
{
	std::vector<const game_logic::formula_callable *> fresh;
	if(seen == nullptr) {
		seen = &fresh;
	}
	std::string text;
	switch(type_) {
	case VARIANT_TYPE_NULL:
	case VARIANT_TYPE_BOOL:
	case VARIANT_TYPE_INT:
	case VARIANT_TYPE_DECIMAL:
		serialize_to_string(text);
		break;
	case VARIANT_TYPE_CALLABLE:
		text = callable_debug_string(callable_, *seen);
		break;
	case VARIANT_TYPE_CALLABLE_LOADING: {
		char buf[64];
		std::snprintf(buf, sizeof(buf), "(loading %lx)", static_cast<unsigned long>(loading_address_));
		text = buf;
		break;
	}
	case VARIANT_TYPE_LIST:
		text = "[";
		for(const variant *e = list_->begin; e != list_->end && text.size() <= MESSAGE_TEXT_LIMIT; ++e) {
			if(e != list_->begin) {
				text += ", ";
			}
			text += e->to_debug_string(seen);
		}
		text += "]";
		break;
	case VARIANT_TYPE_STRING:
		text = "'" + string_->text().substr(0, MESSAGE_TEXT_LIMIT + 1) + "'";
		break;
	case VARIANT_TYPE_MAP: {
		text = "{";
		bool first = true;
		for(auto entry = map_->elements.begin(); entry != map_->elements.end() && text.size() <= MESSAGE_TEXT_LIMIT;
		    ++entry) {
			if(!first) {
				text += ",";
			}
			first = false;
			text += entry->first.to_debug_string(seen) + ": " + entry->second.to_debug_string(seen);
		}
		text += "}";
		break;
	}
	case VARIANT_TYPE_FUNCTION:
		text = "(" + game_logic::serialization_identity(fn_) + ")(";
		for(size_t i = 0; i != fn_->arg_names.size(); ++i) {
			text += (i != 0 ? ", " : "") + fn_->arg_names[i];
		}
		text += ")";
		break;
	case VARIANT_TYPE_DELAYED:
		text = "(delayed " + game_logic::serialization_identity(delayed_) + ")";
		break;
	}
	cut_message_text(text);
	if(const debug_info *info = get_debug_info()) {
		text += " (" + info->message() + ")";
	}
	return text;
}
