// Typed input: zcedInitGet and the zcedGet* calls.
#include <cstring>

#include "editor/editorstate.h"
#include "framework/cstring.h"
#include "host/editor/zced.h"

using kvx::host::Editor;

namespace {

// Converts through kvx::Utf8ToWide so that Abbreviation can look at one code point at a time.
std::wstring Wide(const std::string& s) { return kvx::Utf8ToWide(s); }

// The capital letters of a keyword: its shortest abbreviation.
std::string Abbreviation(const std::string& keyword) {
  // A character counts as a capital when lowercasing changes it. For "eXit" this gives "X", and
  // for "Undo" it gives "U". A keyword with no capitals gives "", and MatchKeyword skips it.
  std::wstring capitals;
  for (wchar_t c : Wide(keyword))
    if (kvx::ToLowerCodePoint(static_cast<uint32_t>(c)) != static_cast<uint32_t>(c)) capitals += c;
  return kvx::WideToUtf8(capitals);
}

// A keyword is typed in full, as its capitals, or, when the capitals begin
// it, as any longer beginning of it.
bool MatchKeyword(const std::vector<std::string>& keywords, const std::string& text, std::string& keyword) {
  // Full matches are tried over every keyword first, so a keyword typed in full wins over another
  // keyword whose capitals happen to equal that text.
  for (const std::string& k : keywords) {
    if (kvx::host::SameName(k, text)) {
      keyword = k;
      return true;
    }
  }
  std::string typed = kvx::Utf8Fold(text);
  for (const std::string& k : keywords) {
    std::string abbreviation = kvx::Utf8Fold(Abbreviation(k)), full = kvx::Utf8Fold(k);
    if (abbreviation.empty()) continue;
    // For "Undo" the capitals "U" begin the word, so "u", "un" and "und" all match. For "eXit"
    // they do not, so only "x" matches and "ex" is rejected.
    bool leading = full.compare(0, abbreviation.size(), abbreviation) == 0;
    if (typed == abbreviation ||
        (leading && typed.size() > abbreviation.size() && full.compare(0, typed.size(), typed) == 0)) {
      keyword = k;
      return true;
    }
  }
  return false;
}

// Why a number does not suit the flags, or "" when it does.
std::string CheckSign(double value, int flags) {
  // Integers arrive here converted to double, so one check serves zcedGetReal and zcedGetInt.
  if ((flags & RSG_NOZERO) && value == 0.0) return "Requires a nonzero value.";
  if ((flags & RSG_NONEG) && value < 0.0) return "Requires a value that is not negative.";
  return std::string();
}

// Asks until an answer fits: RTNORM when `check` accepts the text (it
// answers why not otherwise), RTNONE for Enter alone, RTKWORD for a keyword
// or, with RSG_OTHER, any text (Editor::lastInput), RTCAN for Esc or the end
// of input.
int Ask(const char* prompt, Editor::Take take, const Editor::InitGet& init,
        const std::function<std::string(const std::string&)>& check) {
  Editor& editor = Editor::Get();
  for (;;) {
    std::string text;
    // The loop ends only through a return. A failed read and a cancel both give RTCAN.
    if (!editor.ReadAnswer(prompt ? prompt : "", take, text) || kvx::host::Cancelled(text)) return RTCAN;
    if (text.empty()) {
      if (init.flags & RSG_NONULL) continue;  // Enter alone is no answer here
      return RTNONE;
    }
    std::string keyword;
    // Keywords are tried before `check`. A keyword that would also parse as a value therefore
    // comes back as RTKWORD.
    if (MatchKeyword(init.keywords, text, keyword)) {
      editor.lastInput = keyword;
      return RTKWORD;
    }
    // The check lambdas in this file write the caller's result only when they accept. So the
    // result is set exactly when RTNORM follows.
    std::string error = check(text);
    if (error.empty()) return RTNORM;
    // Under RSG_OTHER, rejected text is handed back as a keyword and the reason is dropped, so the
    // user is not asked again.
    if (init.flags & RSG_OTHER) {
      editor.lastInput = text;
      return RTKWORD;
    }
    editor.Reject(error);
  }
}

bool Copy(const std::string& text, char* result, size_t bufferSize) {
  // The terminator needs room. A 255-byte answer fits a 256-byte buffer, but a 256-byte answer
  // does not.
  if (text.size() >= bufferSize) return false;
  std::memcpy(result, text.c_str(), text.size() + 1);
  return true;
}

std::string TooLong(size_t bufferSize) {
  // Callers reject a zero bufferSize before this point, so bufferSize - 1 cannot wrap.
  return kvx::Format("The answer is too long (at most %zu bytes).", bufferSize - 1);
}

}  // namespace

int zcedInitGet(int flags, const char* keywords) {
  Editor::InitGet init;
  init.flags = flags;
  CString list(keywords ? keywords : "");
  int pos = 0;
  // Tokenize skips runs of spaces and tabs and sets pos negative once no word is left. A null or
  // empty list therefore gives no keywords.
  for (CString word = list.Tokenize(" \t", pos); pos >= 0; word = list.Tokenize(" \t", pos))
    init.keywords.push_back(word.GetString());
  // The settings are stored for the next zcedGet* call, which takes them through TakeInitGet.
  Editor::Get().SetInitGet(std::move(init));
  return RTNORM;
}

int zcedGetPoint(const zds_point /*basePoint*/, const char* prompt, zds_point result) {
  // The settings are taken before the null check, so a call that fails with RTERROR still uses
  // them up.
  Editor::InitGet init = Editor::Get().TakeInitGet();
  if (result == nullptr) return RTERROR;
  return Ask(prompt, Editor::Take::kWord, init, [&](const std::string& text) {
    ZcGePoint3d p;
    if (!kvx::host::ParsePoint(text, p)) return std::string("Invalid point.");
    result[0] = p.x;
    result[1] = p.y;
    result[2] = p.z;
    return std::string();
  });
}

int zcedGetReal(const char* prompt, zds_real* result) {
  Editor::InitGet init = Editor::Get().TakeInitGet();
  if (result == nullptr) return RTERROR;
  return Ask(prompt, Editor::Take::kWord, init, [&](const std::string& text) {
    double v = 0.0;
    if (!kvx::host::ParseNumber(text, v)) return std::string("Requires numeric value.");
    std::string error = CheckSign(v, init.flags);
    if (error.empty()) *result = v;
    return error;
  });
}

int zcedGetInt(const char* prompt, int* result) {
  Editor::InitGet init = Editor::Get().TakeInitGet();
  if (result == nullptr) return RTERROR;
  return Ask(prompt, Editor::Take::kWord, init, [&](const std::string& text) {
    int v = 0;
    // An out-of-range integer is rejected, not clamped.
    if (!kvx::host::ParseInteger(text, -32768, 32767, v))
      return std::string("Requires an integer between -32768 and 32767.");
    std::string error = CheckSign(v, init.flags);
    if (error.empty()) *result = v;
    return error;
  });
}

int zcedGetString(int cronly, const char* prompt, char* result) {
  return zcedGetString(cronly, prompt, result, ZCED_INPUT_MAX);
}

int zcedGetString(int cronly, const char* prompt, char* result, size_t bufferSize) {
  Editor& editor = Editor::Get();
  editor.TakeInitGet();  // keywords do not apply to texts
  if (result == nullptr || bufferSize == 0) return RTERROR;
  for (;;) {
    std::string text;
    // A nonzero cronly reads with Take::kLine, and zero reads with Take::kWord. Enter alone is
    // copied as "" and gives RTNORM, never RTNONE.
    if (!editor.ReadAnswer(prompt ? prompt : "", cronly ? Editor::Take::kLine : Editor::Take::kWord, text) ||
        kvx::host::Cancelled(text))
      return RTCAN;
    if (Copy(text, result, bufferSize)) return RTNORM;
    // A too-long answer is asked for again, not truncated.
    editor.Reject(TooLong(bufferSize));
  }
}

int zcedGetKword(const char* prompt, char* result) { return zcedGetKword(prompt, result, ZCED_INPUT_MAX); }

int zcedGetKword(const char* prompt, char* result, size_t bufferSize) {
  Editor& editor = Editor::Get();
  Editor::InitGet init = editor.TakeInitGet();
  if (result == nullptr || bufferSize == 0) return RTERROR;
  for (;;) {
    // The check always rejects. So only a matched keyword, or any text under RSG_OTHER, gets past
    // Ask; other text is asked for again.
    int status = Ask(prompt, Editor::Take::kWord, init, [](const std::string&) {
      return std::string("Invalid option keyword.");
    });
    // RTNONE and RTCAN are passed through unchanged.
    if (status != RTKWORD) return status;
    if (Copy(editor.lastInput, result, bufferSize)) return RTNORM;
    editor.Reject(TooLong(bufferSize));
  }
}

int zcedGetInput(char* result) { return zcedGetInput(result, ZCED_INPUT_MAX); }

int zcedGetInput(char* result, size_t bufferSize) {
  if (result == nullptr || bufferSize == 0) return RTERROR;
  // Nothing is asked here. This copies whatever Editor::lastInput holds, which Ask sets only when
  // it returns RTKWORD.
  return Copy(Editor::Get().lastInput, result, bufferSize) ? RTNORM : RTERROR;
}
