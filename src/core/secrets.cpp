/*
 * Keeps one text per slot in a map touched only under its mutex, and replaces those texts in
 * strings passed through redact_secrets.
 */
#include "core/secrets.hpp"

#include <map>
#include <utility>

#include "core/thread.hpp"

namespace
{
struct secret_store {
	threading::mutex mutex;
	std::map<std::string, std::string> texts;
};

secret_store &store()
{
	static secret_store s;
	return s;
}
} // namespace

void set_secret(const std::string &slot, const std::string &text)
{
	secret_store &s = store();
	threading::lock lock(s.mutex);
	// An empty text clears the slot, so find below never gets an empty secret, which would match
	// at every position.
	if(text.empty()) {
		s.texts.erase(slot);
	} else {
		s.texts[slot] = text;
	}
}

std::string redact_secrets(std::string text)
{
	secret_store &s = store();
	threading::lock lock(s.mutex);
	static const std::string hidden = "(password hidden)";
	for(const auto &entry : s.texts) {
		const std::string &secret = entry.second;
		// Searching resumes behind the inserted text, so a secret such as "password" cannot match
		// inside its own replacement forever.
		for(auto pos = text.find(secret); pos != std::string::npos; pos = text.find(secret, pos + hidden.size())) {
			text.replace(pos, secret.size(), hidden);
		}
	}
	return text;
}
