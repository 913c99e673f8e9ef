// Reads one generated document of level-like data (maps, lists, strings,
// numbers) with the engine's document reader (as parse reads it, and by the
// general reader alone, which reads documents with directives), RapidJSON
// and nlohmann::json, all parsing the same bytes as plain JSON, and reports
// MB/s side by side, and the heap each one's tree holds after reading the
// first document.
//
//   json_bench [megabytes=20] [rounds=5] [file-to-write-the-document-to|-] [reader]
//
// Two documents are read: the generated one, whose members come in the
// order a hand-written file might have them, and the same data written back
// by the engine's own writer, as levels saved by the editor are (keys in
// order, indented).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "app/service_wiring.hpp"
#include "core/filesystem.hpp"
#include "heap_in_use.hpp"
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
		static const char *const WORDS[] = {"frog",  "ant",   "bat",   "door", "key",   "lever", "cave", "tree",
		                                    "stone", "water", "spike", "coin", "heart", "chest", "torch"};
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

void append_object(generator &g, std::string &out, int index)
{
	out += "\t\t{\"type\": \"" + g.word() + "_" + g.word() + "\", \"x\": " + g.number() + ", \"y\": " + g.number() +
	       ", \"face_right\": " + (g.next(2) ? "true" : "false") + ", \"label\": \"_" + std::to_string(index) +
	       "\", \"speed\": " + g.decimal() + ", \"upside_down\": false, \"time_in_frame\": " + g.number() +
	       ", \"vars\": {\"hits\": " + g.number() + ", \"name\": \"" + g.word() + " of the " + g.word() +
	       "\", \"path\": [" + g.number() + ", " + g.number() + ", " + g.number() + ", " + g.number() +
	       "], \"ratio\": " + g.decimal() + ", \"linked\": null}, \"tags\": [\"" + g.word() + "\", \"" + g.word() +
	       "\"]}";
}

void append_tile_row(generator &g, std::string &out)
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
	std::string doc =
	    "{\n\t\"id\": \"bench.cfg\",\n\t\"dimensions\": [0, 0, 12000, 4000],\n\t\"music\": \"cave.ogg\",\n"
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

// One timed reading, in seconds. The result is freed after the clock
// stops: reading is measured, not freeing.
template <typename Parse, typename Check> double time_once(Parse parse, Check check)
{
	const auto start = std::chrono::steady_clock::now();
	const auto result = parse();
	const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
	if(!check(*result)) {
		std::fprintf(stderr, "a reader rejected the document\n");
		std::exit(1);
	}
	return elapsed.count();
}

// The heap a reader's tree holds while it lives, over the document's size.
// The engine keeps the blocks of freed values for reuse, so this is read
// once, before any other reading of the engine in the process.
template <typename Parse> double live_heap_ratio(Parse parse, std::size_t document_size)
{
	const std::size_t before = heap_in_use();
	const auto result = parse();
	const std::size_t after = heap_in_use();
	return double(after - before) / double(document_size);
}

struct reader {
	reader(const char *n, std::function<double()> read, std::function<double()> heap = nullptr)
	    : name(n), read_once(std::move(read)), live_heap(std::move(heap))
	{
	}

	const char *name;
	std::function<double()> read_once;
	// The live heap after parse over the input size; null: not measured.
	std::function<double()> live_heap;
	double best = 1e100;
	std::vector<double> times;
};

// The median over the rounds of a's speed relative to b's in the same
// round: a machine whose speed drifts from round to round moves both alike.
double median_ratio(const reader &a, const reader &b)
{
	std::vector<double> ratios;
	for(std::size_t i = 0; i != a.times.size(); ++i) {
		ratios.push_back(b.times[i] / a.times[i]);
	}
	std::sort(ratios.begin(), ratios.end());
	const std::size_t n = ratios.size();
	return n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
}

// Every reader parses `doc` in turns over the rounds; `only`, when given,
// keeps the readers whose name starts with it. With `measure_heap`, each
// reader's live heap after parse is taken first.
void compare_readers(const char *title, const std::string &doc, int runs, const char *only, bool measure_heap)
{
	const double mb = double(doc.size()) / 1e6;
	const auto engine = [&](json::JSON_PARSE_OPTIONS options) {
		return [&doc, options]() {
			return time_once([&]() { return std::make_unique<variant>(json::parse(doc, options)); },
			                 [](const variant &v) { return v.is_map(); });
		};
	};
	const std::size_t size = doc.size();
	std::vector<reader> readers = {
	    {"tarnwick (plain)", engine(json::JSON_PARSE_PLAIN),
	     [&doc, size]() { return live_heap_ratio([&]() { return json::parse(doc, json::JSON_PARSE_PLAIN); }, size); }},
	    {"tarnwick (preprocessing on)", engine(json::JSON_PARSE_PREPROCESS)},
	    // Documents with directives, or with errors, are read by the general
	    // reader alone.
	    {"tarnwick (general reader)",
	     [&doc]() {
		     return time_once(
		         [&]() {
			         return std::make_unique<variant>(
			             json::readers::read_general(doc, "", json::JSON_PARSE_PLAIN, nullptr, nullptr));
		         },
		         [](const variant &v) { return v.is_map(); });
	     }},
	    {"RapidJSON",
	     [&doc]() {
		     return time_once(
		         [&]() {
			         auto d = std::make_unique<rapidjson::Document>();
			         d->Parse(doc.c_str(), doc.size());
			         return d;
		         },
		         [](const rapidjson::Document &d) { return !d.HasParseError() && d.IsObject(); });
	     },
	     [&doc, size]() {
		     return live_heap_ratio(
		         [&]() {
			         auto d = std::make_unique<rapidjson::Document>();
			         d->Parse(doc.c_str(), doc.size());
			         return d;
		         },
		         size);
	     }},
	    {"nlohmann::json",
	     [&doc]() {
		     return time_once(
		         [&]() { return std::make_unique<nlohmann::json>(nlohmann::json::parse(doc.begin(), doc.end())); },
		         [](const nlohmann::json &j) { return j.is_object(); });
	     },
	     [&doc, size]() {
		     return live_heap_ratio([&]() { return nlohmann::json::parse(doc.begin(), doc.end()); }, size);
	     }},
	};
	if(only) {
		const std::string prefix = only;
		readers.erase(std::remove_if(readers.begin(), readers.end(),
		                             [&](const reader &r) { return std::string(r.name).rfind(prefix, 0) != 0; }),
		              readers.end());
	}
	std::vector<std::pair<const char *, double>> heaps;
	if(measure_heap) {
		for(const reader &r : readers) {
			if(r.live_heap) {
				heaps.emplace_back(r.name, r.live_heap());
			}
		}
	}
	// The readers take turns, so a slow spell of the machine falls on all of
	// them alike; each keeps its best time.
	for(int round = 0; round < runs; ++round) {
		for(reader &r : readers) {
			r.times.push_back(r.read_once());
			r.best = std::min(r.best, r.times.back());
		}
	}

	std::printf("%s: %.1f MB, %d rounds; best time of each reader\n", title, mb, runs);
	for(const reader &r : readers) {
		std::printf("  %-28s %8.1f MB/s\n", r.name, mb / r.best);
	}
	if(!only) {
		const reader &engine_reader = readers[0], &rapidjson = readers[3], &nlohmann = readers[4];
		std::printf("  speed ratios, best times:         tarnwick / RapidJSON %.2f   tarnwick / nlohmann::json %.2f\n",
		            rapidjson.best / engine_reader.best, nlohmann.best / engine_reader.best);
		std::printf("  speed ratios, median of rounds:   tarnwick / RapidJSON %.2f   tarnwick / nlohmann::json %.2f\n",
		            median_ratio(engine_reader, rapidjson), median_ratio(engine_reader, nlohmann));
	}
	if(!heaps.empty()) {
		std::printf("  live heap after parse / input size:");
		for(const auto &h : heaps) {
			std::printf("   %s %.2f", h.first, h.second);
		}
		std::printf("\n");
	}
}
} // namespace

int main(int argc, char **argv)
{
	wire_services();
	const double megabytes = argc > 1 ? std::atof(argv[1]) : 20.0;
	const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
	const std::string doc = make_document(static_cast<std::size_t>(megabytes * 1000000));
	if(argc > 3 && std::string(argv[3]) != "-") {
		if(!sys::write_file(argv[3], doc)) {
			std::cerr << "could not write " << argv[3] << "\n";
			return 1;
		}
	}
	const char *only = argc > 4 ? argv[4] : nullptr;
	compare_readers("document with members in hand-written order", doc, runs, only, true);
	// The same data as the engine writes its levels: keys in order, indented.
	const std::string written = json::parse(doc, json::JSON_PARSE_PLAIN).write_json(true);
	compare_readers("the same, as the engine writes it", written, runs, only, false);
	return 0;
}
