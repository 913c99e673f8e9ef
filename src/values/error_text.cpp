/*
 * Rethrows the exception being handled to sort it by type; bad_alloc is caught ahead of
 * std::exception, its base, or it would pass for a content error.
 */
#include "values/error_text.hpp"

#include <exception>
#include <new>

#include "core/asserts.hpp"
#include "values/json_parser.hpp"
#include "values/type_error.hpp"

bool current_error_text(std::string &text)
{
	try {
		throw;
	} catch(const validation_failure_exception &e) {
		text = e.msg;
	} catch(const type_error &e) {
		text = e.message;
	} catch(const json::parse_error &e) {
		text = e.error_message();
	} catch(const std::bad_alloc &) {
		return false;
	} catch(const std::exception &e) {
		text = e.what();
	}
	return true;
}
