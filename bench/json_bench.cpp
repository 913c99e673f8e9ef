// Reads one generated document of level-like data (maps, lists, strings,
// numbers) with the engine's document reader, RapidJSON and nlohmann::json,
// all parsing the same bytes as plain JSON, and reports MB/s side by side.
//
//   json_bench [megabytes=20] [runs=5] [file-to-write-the-document-to]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "core/filesystem.hpp"
#include "values/json_parser.hpp"

namespace
{
// A small deterministic generator, so every run reads the same document.
class generator
{
public:
	unsigned next(unsigned bound) { return (state_ = state_ * 1103515245u + 12345u) / 65536u % bound; }
	std::string word()
	{
		static const char* const WORDS[] = {"frog", "ant", "bat", "door", "key", "lever", "cave", "tree", "stone",
		                                    "water", "spike", "coin", "heart", "chest", "torch"};
		return WORDS[next(15)];
	}
	std::string number() { return std::to_string(int(next(20000)) - 2000); }
	std::string decimal()
	{
		return std::to_string(next(500)) + "." + std::to_string(next(10)) + std::to_string(next(10));
	}

private:
	unsigned state_ = 12345;
};

void append_object(generator& g, std::string& out, int index)
{
	out += "\t\t{\"type\": \"" + g.word() + "_" + g.word() + "\", \"x\": " + g.number() + ", \"y\": " + g.number() +
	       ", \"face_right\": " + (g.next(2) ? "true" : "false") + ", \"label\": \"_" + std::to_string(index) +
	       "\", \"speed\": " + g.decimal() + ", \"upside_down\": false, \"time_in_frame\": " + g.number() +
	       ", \"vars\": {\"hits\": " + g.number() + ", \"name\": \"" + g.word() + " of the " + g.word() +
	       "\", \"path\": [" + g.number() + ", " + g.number() + ", " + g.number() + ", " + g.number() +
	       "], \"ratio\": " + g.decimal() + ", \"linked\": null}, \"tags\": [\"" + g.word() + "\", \"" + g.word() +
	       "\"]}";
}

void append_tile_row(generator& g, std::string& out)
{
	out += "\t\t{\"x\": " + g.number() + ", \"y\": " + g.number() + ", \"zorder\": " + std::to_string(g.next(10)) +
	       ", \"tiles\": \"";
	for(int i = 0; i < 24; ++i) {
		out += i ? "," : "";
		out += static_cast<char>('a' + g.next(26));
		out += static_cast<char>('a' + g.next(26));
	}
	out += "\"}";
}

std::string make_document(std::size_t bytes)
{
	generator g;
	std::string doc = "{\n\t\"id\": \"bench.cfg\",\n\t\"dimensions\": [0, 0, 12000, 4000],\n\t\"music\": \"cave.ogg\",\n"
	                  "\t\"character\": [\n";
	for(int i = 0; doc.size() < bytes * 2 / 3; ++i) {
		doc += i ? ",\n" : "";
		append_object(g, doc, i);
	}
	doc += "\n\t],\n\t\"tile_map\": [\n";
	for(int i = 0; doc.size() < bytes; ++i) {
		doc += i ? ",\n" : "";
		append_tile_row(g, doc);
	}
	doc += "\n\t]\n}\n";
	return doc;
}

// The best of `runs` timings of reading, in seconds. The result is freed
// after the clock stops: reading is measured, not freeing.
template <typename Parse, typename Check> double best_time(int runs, Parse parse, Check check)
{
	double best = 1e100;
	for(int i = 0; i < runs; ++i) {
		const auto start = std::chrono::steady_clock::now();
		const auto result = parse();
		const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
		if(!check(*result)) {
			std::fprintf(stderr, "a reader rejected the document\n");
			std::exit(1);
		}
		best = std::min(best, elapsed.count());
	}
	return best;
}
} // namespace

int main(int argc, char** argv)
{
	const double megabytes = argc > 1 ? std::atof(argv[1]) : 20.0;
	const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
	const std::string doc = make_document(static_cast<std::size_t>(megabytes * 1000000));
	if(argc > 3) {
		sys::write_file(argv[3], doc);
	}
	const double mb = double(doc.size()) / 1e6;

	const auto read_engine = [&](json::JSON_PARSE_OPTIONS options) {
		return best_time(
		    runs, [&]() { return std::make_unique<variant>(json::parse(doc, options)); },
		    [](const variant& v) { return v.is_map(); });
	};
	const double engine = read_engine(json::JSON_PARSE_PLAIN);
	const double engine_pre = read_engine(json::JSON_PARSE_PREPROCESS);
	const double rapid = best_time(
	    runs,
	    [&]() {
		    auto d = std::make_unique<rapidjson::Document>();
		    d->Parse(doc.c_str(), doc.size());
		    return d;
	    },
	    [](const rapidjson::Document& d) { return !d.HasParseError() && d.IsObject(); });
	const double nlohmann_time = best_time(
	    runs, [&]() { return std::make_unique<nlohmann::json>(nlohmann::json::parse(doc.begin(), doc.end())); },
	    [](const nlohmann::json& j) { return j.is_object(); });

	std::printf("document: %.1f MB, best of %d runs\n", mb, runs);
	std::printf("%-28s %8.1f MB/s\n", "tarnwick (plain)", mb / engine);
	std::printf("%-28s %8.1f MB/s\n", "tarnwick (preprocessing on)", mb / engine_pre);
	std::printf("%-28s %8.1f MB/s\n", "RapidJSON", mb / rapid);
	std::printf("%-28s %8.1f MB/s\n", "nlohmann::json", mb / nlohmann_time);
	std::printf("tarnwick / RapidJSON: %.2f   tarnwick / nlohmann::json: %.2f\n", rapid / engine,
	            nlohmann_time / engine);
	return 0;
}
