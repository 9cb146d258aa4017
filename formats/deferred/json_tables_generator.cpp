// Writes, as C++ source, the constant tables that simdjson's header code reads
// directly (its error messages and its structural-character tables), taken from
// the installed library, so that a program which opens the library only on first
// use still links and gives the same messages.

#include <simdjson.h>

#include <cstdio>

namespace {

void PrintText(const char* text) {
    std::putchar('"');
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            std::printf("\\%c", byte);
        } else if (byte < 0x20 || byte >= 0x7f) {
            std::printf("\\%03o", byte);
        } else {
            std::putchar(byte);
        }
    }
    std::putchar('"');
}

void PrintBools(const char* name, const bool* table) {
    std::printf("SIMDJSON_DLLIMPORTEXPORT const bool %s[256] = {", name);
    for (int i = 0; i < 256; ++i) std::printf("%s%d,", i % 32 == 0 ? "\n    " : " ", table[i] ? 1 : 0);
    std::printf("};\n");
}

}  // namespace

int main() {
    namespace si = simdjson::internal;
    std::printf("// Made by json_tables_generator from the installed simdjson: do not edit.\n");
    std::printf("#include <simdjson.h>\n\nnamespace simdjson {\nnamespace internal {\n");
    std::printf("SIMDJSON_DLLIMPORTEXPORT const error_code_info error_codes[] = {\n");
    for (int i = 0; i < simdjson::NUM_ERROR_CODES; ++i) {
        std::printf("    {error_code(%d), ", static_cast<int>(si::error_codes[i].code));
        PrintText(si::error_codes[i].message);
        std::printf("},\n");
    }
    std::printf("};\n");
    PrintBools("structural_or_whitespace_negated", si::structural_or_whitespace_negated);
    PrintBools("structural_or_whitespace", si::structural_or_whitespace);
    std::printf("}  // namespace internal\n}  // namespace simdjson\n");
    return std::ferror(stdout) ? 1 : 0;
}
