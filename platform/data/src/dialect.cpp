// The text rules of the modules' SQL: comparisons and LIKE ignore letter
// case by the framework's fold, Unicode's (SQLite's own NOCASE and LIKE fold
// ASCII only), and len() counts characters.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "internal.h"

namespace kvx::data {

namespace {

int CompareNoCase(void*, int alen, const void* a, int blen, const void* b) {
  return kvx::Utf8CompareNoCase(static_cast<const char*>(a), static_cast<size_t>(alen),
                                static_cast<const char*>(b), static_cast<size_t>(blen));
}

// The text of a value folded into `out`, reusing its storage.
void FoldInto(sqlite3_value* value, std::u32string& out) {
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  kvx::Utf8FoldInto(text ? text : "", text ? static_cast<size_t>(sqlite3_value_bytes(value)) : 0, out);
}

// '%' matches any run of characters, '_' one character; `escape` (0 for none)
// makes the character after it literal. On a mismatch the last '%' takes one
// more character, the greedy walk that needs no deeper backtracking.
bool Matches(const std::u32string& pattern, const std::u32string& text, char32_t escape) {
  size_t p = 0, t = 0;
  size_t starP = std::u32string::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      char32_t c = pattern[p];
      if (escape != 0 && c == escape && p + 1 < pattern.size()) {
        if (pattern[p + 1] == text[t]) {
          p += 2;
          ++t;
          continue;
        }
      } else if (c == U'%') {
        starP = p++;
        starT = t;
        continue;
      } else if (c == U'_' || c == text[t]) {
        ++p;
        ++t;
        continue;
      }
    }
    if (starP == std::u32string::npos) return false;
    p = starP + 1;
    t = ++starT;
  }
  while (p < pattern.size() && pattern[p] == U'%') ++p;
  return p == pattern.size();
}

// Folds UTF-8 text into `out` as UTF-8 of the folded characters, whose
// runs match where the characters' do. False, for a text that is no UTF-8
// of unique encodings: such a text is folded character by character
// instead, as FoldInto does.
bool FoldBytes(const unsigned char* s, size_t n, std::string& out) {
  return kvx::Utf8FoldInto(reinterpret_cast<const char*>(s), n, out);
}

// A pattern folded once. One of the form "%text%", with no other wildcard,
// is matched by finding its folded text in the folded row (`contains`), which
// answers as the character walk does for texts of unique encodings.
struct LikePattern {
  std::u32string folded;
  bool contains = false;
  std::string literal;  // folded UTF-8 between the two '%'
};

void FoldPattern(sqlite3_value* value, LikePattern& pattern) {
  FoldInto(value, pattern.folded);
  const std::u32string& f = pattern.folded;
  pattern.contains = false;
  if (f.size() < 3 || f.front() != U'%' || f.back() != U'%') return;
  if (f.find_first_of(U"%_", 1) != f.size() - 1) return;
  const auto* text = sqlite3_value_text(value);
  const size_t bytes = static_cast<size_t>(sqlite3_value_bytes(value));
  if (text == nullptr || !FoldBytes(text, bytes, pattern.literal)) return;
  pattern.literal = pattern.literal.substr(1, pattern.literal.size() - 2);
  pattern.contains = true;
}

// A search runs LIKE with one pattern over every row: the pattern is folded
// once and kept with the statement while its value stays, and each row's text
// is folded into one buffer per thread, so a row costs no allocation.
void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return;  // the result stays NULL
  }
  char32_t escape = 0;
  if (argc == 3) {
    thread_local std::u32string e;
    FoldInto(argv[2], e);
    if (e.size() != 1) {
      sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
      return;
    }
    escape = e[0];
  }
  // SQLite calls like(pattern, text) for "text LIKE pattern".
  auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
  if (!pattern) {
    auto folded = std::make_unique<LikePattern>();
    FoldPattern(argv[0], *folded);
    // SQLite keeps the pattern, or frees it at once when it cannot.
    sqlite3_set_auxdata(ctx, 0, folded.release(), [](void* p) { delete static_cast<LikePattern*>(p); });
    pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
      thread_local LikePattern once;
      FoldPattern(argv[0], once);
      pattern = &once;
    }
  }
  if (pattern->contains && escape == 0) {
    thread_local std::string bytes;
    const auto* text = sqlite3_value_text(argv[1]);
    const size_t size = static_cast<size_t>(sqlite3_value_bytes(argv[1]));
    if (text != nullptr && FoldBytes(text, size, bytes)) {
      const bool found =
          memmem(bytes.data(), bytes.size(), pattern->literal.data(), pattern->literal.size()) != nullptr;
      sqlite3_result_int(ctx, found ? 1 : 0);
      return;
    }
  }
  thread_local std::u32string text;
  FoldInto(argv[1], text);
  sqlite3_result_int(ctx, Matches(pattern->folded, text, escape) ? 1 : 0);
}

void Len(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  const unsigned char* text = sqlite3_value_text(argv[0]);
  int bytes = sqlite3_value_bytes(argv[0]);
  sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(kvx::Utf8CharCount(reinterpret_cast<const char*>(text), bytes)));
}

}  // namespace

void RegisterDialect(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  int rc = sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, CompareNoCase, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_create_function_v2(db, "like", 2, flags, nullptr, Like, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_create_function_v2(db, "like", 3, flags, nullptr, Like, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_create_function_v2(db, "len", 1, flags, nullptr, Len, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) ThrowEngine(db, rc);
}

}  // namespace kvx::data
