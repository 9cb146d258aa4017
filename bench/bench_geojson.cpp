// GeoJSON: the codec's encoder and decoder on 100,000 points, beside the same
// extraction done with the other JSON libraries Debian offers, so that the
// choice of parser can be measured again on any machine.
//
// Every reading benchmark takes the same document (one FeatureCollection of
// Points with name, description, category and symbol, as the encoder writes it)
// and fills the same list of points. The libraries other than simdjson are
// header-only and built in when their headers are installed (rapidjson-dev,
// nlohmann-json3-dev); their benchmarks take only the members they need and do
// not check the rest of the document as the codec does.

#include <benchmark/benchmark.h>

#include <simdjson.h>

#include <string>
#include <vector>

#include "formats/geojson_codec.hpp"

#if __has_include(<rapidjson/document.h>)
#include <rapidjson/document.h>
#define WMS_BENCH_RAPIDJSON 1
#endif
#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
#define WMS_BENCH_NLOHMANN 1
#endif

namespace {

using wms::geojson::Point;

constexpr std::size_t kPoints = 100000;

const char* const kPlaces[] = {"The Red Lion", "The Crown", "The Royal Oak", "The White Hart", "The Plough",
                               "The Swan", "The Bell", "The Kings Arms", "The Ship", "The George"};
const char* const kTowns[] = {"Amesbury", "Banbury", "Chester", "Durham", "Ely", "Frome", "Grantham",
                              "Hexham", "Ipswich", "Keswick", "Ludlow", "Malton", "Newark", "Oakham"};
const char* const kCategories[] = {"Pubs", "Inns", "Hotels"};
const char* const kSymbols[] = {"Bar", "Lodging", "Restaurant", "Drinking Water"};

// kPoints pubs on a lattice over Great Britain.
const std::vector<Point>& Points() {
    static const std::vector<Point> points = [] {
        std::vector<Point> made(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            Point& p = made[i];
            p.latitude = static_cast<float>(50.1 + 8.4 * static_cast<double>((i * 7919) % kPoints) / kPoints);
            p.longitude = static_cast<float>(-5.6 + 7.3 * static_cast<double>((i * 104729) % kPoints) / kPoints);
            if (i % 3 == 0) p.elevation = static_cast<float>(i % 900);
            p.name = std::string(kPlaces[i % 10]) + ", " + kTowns[i % 14];
            p.comment = std::to_string(1 + i % 250) + " High Street, " + kTowns[(i / 3) % 14];
            p.category = kCategories[i % 3];
            p.symbol = kSymbols[i % 4];
        }
        return made;
    }();
    return points;
}

const std::string& Document() {
    static const std::string text = wms::geojson::Encode(Points()).text;
    return text;
}

// A fresh copy of the document, made outside the timing: a reader has the
// file's bytes in memory already.
std::string UntimedCopy(benchmark::State& state) {
    state.PauseTiming();
    std::string copy;
    copy.reserve(Document().size() + wms::geojson::kPadding);
    copy = Document();
    state.ResumeTiming();
    return copy;
}

// Runs read on a fresh copy of the document each time and checks the result.
template <typename Read>
void TimeReading(benchmark::State& state, Read read) {
    for (auto _ : state) {
        const std::vector<Point> points = read(UntimedCopy(state));
        if (points.size() != kPoints) {
            state.SkipWithError("the document did not read whole");
            break;
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Document().size()));
}

void BM_GeoJsonEncode(benchmark::State& state) {
    const std::vector<Point>& points = Points();
    for (auto _ : state) {
        const wms::geojson::Encoded encoded = wms::geojson::Encode(points);
        benchmark::DoNotOptimize(encoded.text.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Document().size()));
}

// The codec: On Demand, every value of the document checked.
void BM_GeoJsonDecode(benchmark::State& state) {
    TimeReading(state, [](std::string text) { return wms::geojson::Decode(std::move(text)).points; });
}

// The codec handing each point on as it is read, as a reader filling its
// table does: no list of points is built.
void BM_GeoJsonDecodeEach(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t count = 0, textBytes = 0;
        const wms::geojson::Decoded decoded = wms::geojson::DecodeEach(UntimedCopy(state), [&](const Point& point) {
            ++count;
            textBytes += point.name.size() + point.comment.size();
            return true;
        });
        if (count != kPoints || decoded.error) {
            state.SkipWithError("the document did not read whole");
            break;
        }
        benchmark::DoNotOptimize(textBytes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Document().size()));
}

// simdjson's On Demand parser taking only the members it needs, unchecked
// otherwise: the floor under the codec.
void BM_SimdjsonOnDemandBare(benchmark::State& state) {
    namespace od = simdjson::ondemand;
    TimeReading(state, [](std::string text) {
        std::vector<Point> points;
        od::parser parser;
        const std::size_t size = text.size();
        text.resize(size + simdjson::SIMDJSON_PADDING);
        od::document doc;
        if (parser.iterate(text.data(), size, text.size()).get(doc)) return points;
        od::array features;
        if (doc["features"].get_array().get(features)) return points;
        for (auto item : features) {
            od::object feature;
            if (std::move(item).get_object().get(feature)) return points;
            Point& p = points.emplace_back();
            for (auto member : feature) {
                od::field field;
                if (std::move(member).get(field)) return points;
                std::string_view key;
                if (field.unescaped_key().get(key)) return points;
                if (key == "geometry") {
                    od::array position;
                    if (field.value()["coordinates"].get_array().get(position)) return points;
                    int n = 0;
                    for (auto number : position) {
                        double value = 0;
                        if (std::move(number).get_double().get(value)) return points;
                        if (n == 0) p.longitude = static_cast<float>(value);
                        if (n == 1) p.latitude = static_cast<float>(value);
                        if (n == 2) p.elevation = static_cast<float>(value);
                        ++n;
                    }
                } else if (key == "properties") {
                    od::object properties;
                    if (field.value().get_object().get(properties)) return points;
                    for (auto property : properties) {
                        od::field entry;
                        std::string_view name, text;
                        if (std::move(property).get(entry) || entry.unescaped_key().get(name) ||
                            entry.value().get_string().get(text)) {
                            return points;
                        }
                        if (name == "name") p.name = text;
                        if (name == "description") p.comment = text;
                        if (name == "category") p.category = text;
                        if (name == "symbol") p.symbol = text;
                    }
                }
            }
        }
        return points;
    });
}

// simdjson's DOM parser: the whole document parsed and checked into a tape first.
void BM_SimdjsonDom(benchmark::State& state) {
    TimeReading(state, [](std::string text) {
        std::vector<Point> points;
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(text).get(root)) return points;
        simdjson::dom::array features;
        if (root["features"].get_array().get(features)) return points;
        for (simdjson::dom::element feature : features) {
            Point& p = points.emplace_back();
            simdjson::dom::array position;
            if (feature["geometry"]["coordinates"].get_array().get(position)) return points;
            std::size_t n = 0;
            for (simdjson::dom::element number : position) {
                double value = 0;
                if (number.get_double().get(value)) return points;
                if (n == 0) p.longitude = static_cast<float>(value);
                if (n == 1) p.latitude = static_cast<float>(value);
                if (n == 2) p.elevation = static_cast<float>(value);
                ++n;
            }
            simdjson::dom::object properties;
            if (feature["properties"].get_object().get(properties)) return points;
            for (auto [key, value] : properties) {
                std::string_view text;
                if (value.get_string().get(text)) return points;
                if (key == "name") p.name = text;
                if (key == "description") p.comment = text;
                if (key == "category") p.category = text;
                if (key == "symbol") p.symbol = text;
            }
        }
        return points;
    });
}

#ifdef WMS_BENCH_RAPIDJSON
// RapidJSON's DOM with the iterative parser (no recursion) and UTF-8 checked;
// full precision gives correctly rounded numbers.
template <unsigned kFlags>
void BM_RapidJson(benchmark::State& state) {
    TimeReading(state, [](std::string text) {
        std::vector<Point> points;
        rapidjson::Document document;
        document.Parse<kFlags | rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(text.data(),
                                                                                                      text.size());
        if (document.HasParseError() || !document.IsObject()) return points;
        const auto features = document.FindMember("features");
        if (features == document.MemberEnd() || !features->value.IsArray()) return points;
        for (const auto& feature : features->value.GetArray()) {
            Point& p = points.emplace_back();
            const auto& position = feature["geometry"]["coordinates"];
            for (rapidjson::SizeType n = 0; n < position.Size() && n < 3; ++n) {
                const float value = static_cast<float>(position[n].GetDouble());
                if (n == 0) p.longitude = value;
                if (n == 1) p.latitude = value;
                if (n == 2) p.elevation = value;
            }
            for (const auto& property : feature["properties"].GetObject()) {
                const std::string_view key(property.name.GetString(), property.name.GetStringLength());
                const std::string_view value(property.value.GetString(), property.value.GetStringLength());
                if (key == "name") p.name = value;
                if (key == "description") p.comment = value;
                if (key == "category") p.category = value;
                if (key == "symbol") p.symbol = value;
            }
        }
        return points;
    });
}
BENCHMARK(BM_RapidJson<rapidjson::kParseFullPrecisionFlag>)->Name("BM_RapidJsonFullPrecision")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJson<0>)->Name("BM_RapidJson")->Unit(benchmark::kMillisecond);
#endif

#ifdef WMS_BENCH_NLOHMANN
void BM_NlohmannJson(benchmark::State& state) {
    TimeReading(state, [](std::string text) {
        std::vector<Point> points;
        const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
        if (document.is_discarded() || !document.contains("features")) return points;
        for (const auto& feature : document["features"]) {
            Point& p = points.emplace_back();
            const auto& position = feature["geometry"]["coordinates"];
            for (std::size_t n = 0; n < position.size() && n < 3; ++n) {
                const float value = position[n].get<float>();
                if (n == 0) p.longitude = value;
                if (n == 1) p.latitude = value;
                if (n == 2) p.elevation = value;
            }
            for (const auto& [key, value] : feature["properties"].items()) {
                if (key == "name") p.name = value.get<std::string>();
                if (key == "description") p.comment = value.get<std::string>();
                if (key == "category") p.category = value.get<std::string>();
                if (key == "symbol") p.symbol = value.get<std::string>();
            }
        }
        return points;
    });
}
BENCHMARK(BM_NlohmannJson)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_GeoJsonEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeoJsonDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeoJsonDecodeEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonOnDemandBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
