// The JSON parser (simdjson) and the zip library (libzip) opened on first use
// instead of at start. The converter links its C++ runtime statically so that a
// run starts in about the time of cp; loading these two with the program would
// bring the shared C++ runtime and the crypto library with them and cost more
// than a whole 10000-entry conversion, for the GeoJSON and KMZ files that few
// runs touch. The functions the formats call are defined here and forward to the
// library, which is opened the first time one of them is called.
//
// Only executables linked statically use this (WMS_STATIC_LINK); every other
// program links both libraries as usual. When a library cannot be opened, each
// function fails as the library itself reports a failure, with the loader's
// reason as the error's text.

#include <dlfcn.h>
#include <simdjson.h>
#include <zip.h>

#include <cstring>
#include <string>

namespace wms {
namespace {

// X(name) for each libzip function the formats call.
#define WMS_ZIP_FUNCTIONS(X)                                                                               \
    X(zip_close) X(zip_discard) X(zip_error_code_zip) X(zip_error_fini) X(zip_error_init)                  \
    X(zip_error_strerror) X(zip_fclose) X(zip_file_add) X(zip_file_get_error) X(zip_file_set_mtime)        \
    X(zip_fopen_index) X(zip_fread) X(zip_get_error) X(zip_get_num_entries) X(zip_open_from_source)        \
    X(zip_set_file_compression) X(zip_source_buffer) X(zip_source_buffer_create) X(zip_source_close)       \
    X(zip_source_error) X(zip_source_free) X(zip_source_is_deleted) X(zip_source_keep) X(zip_source_open)  \
    X(zip_source_read) X(zip_stat_index) X(zip_stat_init)

struct ZipFunctions {
#define WMS_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
    WMS_ZIP_FUNCTIONS(WMS_ZIP_MEMBER)
#undef WMS_ZIP_MEMBER
    std::string failure;  // why the library could not be opened; empty when it was
};

std::string OpenFailure(const char* soname) {
    const char* reason = dlerror();
    return std::string("the library ") + soname + " cannot be opened" + (reason ? std::string(": ") + reason : "");
}

ZipFunctions OpenZip() {
    ZipFunctions zip;
    void* handle = dlopen(WMS_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        zip.failure = OpenFailure(WMS_LIBZIP_SONAME);
        return zip;
    }
    bool complete = true;
#define WMS_ZIP_LOOKUP(name)                                                  \
    zip.name = reinterpret_cast<decltype(zip.name)>(dlsym(handle, #name)); \
    complete = complete && zip.name != nullptr;
    WMS_ZIP_FUNCTIONS(WMS_ZIP_LOOKUP)
#undef WMS_ZIP_LOOKUP
    if (!complete) {
        zip = ZipFunctions{};
        zip.failure = std::string("the library ") + WMS_LIBZIP_SONAME + " lacks a function this program calls";
    }
    return zip;
}

// The library's functions, looked up once a process (thread-safe first use).
const ZipFunctions& Zip() {
    static const ZipFunctions functions = OpenZip();
    return functions;
}

// A call of the library, or the failure value when it could not be opened.
template <class Function, class Result, class... Arguments>
Result Forward(Function* function, Result failed, Arguments... arguments) {
    return function != nullptr ? function(arguments...) : failed;
}

// What stands in for simdjson's parsers when the library cannot be opened: every
// parse fails as on a processor the library does not support.
class UnavailableJson final : public simdjson::implementation {
public:
    UnavailableJson() : implementation("unavailable", "the simdjson library cannot be opened", 0) {}
    simdjson::error_code create_dom_parser_implementation(
        size_t, size_t, std::unique_ptr<simdjson::internal::dom_parser_implementation>&) const noexcept override {
        return simdjson::UNSUPPORTED_ARCHITECTURE;
    }
    simdjson::error_code minify(const uint8_t*, size_t, uint8_t*, size_t&) const noexcept override {
        return simdjson::UNSUPPORTED_ARCHITECTURE;
    }
    bool validate_utf8(const char*, size_t) const noexcept override { return false; }
};

using JsonImplementation = simdjson::internal::atomic_ptr<const simdjson::implementation>;
using JsonGetter = JsonImplementation& (*)();

JsonGetter OpenJson() {
    void* handle = dlopen(WMS_SIMDJSON_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    // simdjson::get_active_implementation(), by its name in the C++ ABI.
    return reinterpret_cast<JsonGetter>(dlsym(handle, "_ZN8simdjson25get_active_implementationEv"));
}

JsonImplementation& ActiveJson() {
    static const JsonGetter getter = OpenJson();
    if (getter != nullptr) return getter();
    static const UnavailableJson unavailable;
    static JsonImplementation fallback(&unavailable);
    return fallback;
}

}  // namespace
}  // namespace wms

namespace simdjson {
internal::atomic_ptr<const implementation>& get_active_implementation() { return wms::ActiveJson(); }
}  // namespace simdjson

using wms::Forward;
using wms::Zip;

// libzip's functions as the formats call them.
int zip_close(zip_t* archive) { return Forward(Zip().zip_close, -1, archive); }
void zip_discard(zip_t* archive) {
    if (Zip().zip_discard) Zip().zip_discard(archive);
}
int zip_error_code_zip(const zip_error_t* error) {
    return Zip().zip_error_code_zip ? Zip().zip_error_code_zip(error) : error->zip_err;
}
void zip_error_fini(zip_error_t* error) {
    if (Zip().zip_error_fini) Zip().zip_error_fini(error);
}
void zip_error_init(zip_error_t* error) {
    if (Zip().zip_error_init) return Zip().zip_error_init(error);
    error->zip_err = ZIP_ER_INTERNAL;
    error->sys_err = 0;
    error->str = nullptr;
}
const char* zip_error_strerror(zip_error_t* error) {
    return Zip().zip_error_strerror ? Zip().zip_error_strerror(error) : Zip().failure.c_str();
}
int zip_fclose(zip_file_t* file) { return Forward(Zip().zip_fclose, -1, file); }
zip_int64_t zip_file_add(zip_t* archive, const char* name, zip_source_t* source, zip_flags_t flags) {
    return Forward(Zip().zip_file_add, zip_int64_t{-1}, archive, name, source, flags);
}
zip_error_t* zip_file_get_error(zip_file_t* file) {
    return Forward(Zip().zip_file_get_error, static_cast<zip_error_t*>(nullptr), file);
}
int zip_file_set_mtime(zip_t* archive, zip_uint64_t index, time_t mtime, zip_flags_t flags) {
    return Forward(Zip().zip_file_set_mtime, -1, archive, index, mtime, flags);
}
zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    return Forward(Zip().zip_fopen_index, static_cast<zip_file_t*>(nullptr), archive, index, flags);
}
zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t length) {
    return Forward(Zip().zip_fread, zip_int64_t{-1}, file, buffer, length);
}
zip_error_t* zip_get_error(zip_t* archive) {
    return Forward(Zip().zip_get_error, static_cast<zip_error_t*>(nullptr), archive);
}
zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags) {
    return Forward(Zip().zip_get_num_entries, zip_int64_t{-1}, archive, flags);
}
zip_t* zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error) {
    return Forward(Zip().zip_open_from_source, static_cast<zip_t*>(nullptr), source, flags, error);
}
int zip_set_file_compression(zip_t* archive, zip_uint64_t index, zip_int32_t method, zip_uint32_t level) {
    return Forward(Zip().zip_set_file_compression, -1, archive, index, method, level);
}
zip_source_t* zip_source_buffer(zip_t* archive, const void* data, zip_uint64_t length, int freep) {
    return Forward(Zip().zip_source_buffer, static_cast<zip_source_t*>(nullptr), archive, data, length, freep);
}
zip_source_t* zip_source_buffer_create(const void* data, zip_uint64_t length, int freep, zip_error_t* error) {
    if (Zip().zip_source_buffer_create) return Zip().zip_source_buffer_create(data, length, freep, error);
    if (error != nullptr) error->zip_err = ZIP_ER_INTERNAL;
    return nullptr;
}
int zip_source_close(zip_source_t* source) { return Forward(Zip().zip_source_close, -1, source); }
zip_error_t* zip_source_error(zip_source_t* source) {
    return Forward(Zip().zip_source_error, static_cast<zip_error_t*>(nullptr), source);
}
void zip_source_free(zip_source_t* source) {
    if (Zip().zip_source_free) Zip().zip_source_free(source);
}
int zip_source_is_deleted(zip_source_t* source) { return Forward(Zip().zip_source_is_deleted, 0, source); }
void zip_source_keep(zip_source_t* source) {
    if (Zip().zip_source_keep) Zip().zip_source_keep(source);
}
int zip_source_open(zip_source_t* source) { return Forward(Zip().zip_source_open, -1, source); }
zip_int64_t zip_source_read(zip_source_t* source, void* buffer, zip_uint64_t length) {
    return Forward(Zip().zip_source_read, zip_int64_t{-1}, source, buffer, length);
}
int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat) {
    return Forward(Zip().zip_stat_index, -1, archive, index, flags, stat);
}
void zip_stat_init(zip_stat_t* stat) {
    if (Zip().zip_stat_init) return Zip().zip_stat_init(stat);
    std::memset(stat, 0, sizeof *stat);
}
