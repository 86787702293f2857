// The command prompt: running commands by name, the host's own commands
// (REGEN, SETVAR, QUIT), zcedCommand, and the guard around plug-in callbacks.
#include <algorithm>
#include <cstdarg>
#include <new>

#include "editor/editorstate.h"
#include "framework/cstring.h"
#include "framework/exceptions.h"
#include "host/database/dbsymtb.h"
#include "host/application/docman.h"
#include "host/application/edcommand.h"
#include "host/editor/editor.h"
#include "host/graphics/girecorder.h"
#include "host/runtime/hostio.h"
#include "host/editor/zced.h"

namespace kvx {
namespace host {

namespace {

// Refuses a command or variable that does not exist; the answers typed
// after it on its line go with it.
void RejectWithRestOfLine(const std::string& message) {
  std::string rest;
  Editor::Get().TakeRestOfLine(rest);
  Editor::Get().Reject(message);
}

// Commands nest through zcedCommand; deeper than this is refused.
constexpr int kMaxCommandDepth = 16;

// Each entity keeps its graphics until it changes, so a regeneration draws
// only what changed since the last one; the whole pass stays within the
// draw budget.
void Regen() {
  Editor& editor = Editor::Get();
  editor.Print("\nRegenerating model.");
  if (ZcApDocument* document = curDoc()) {
    GiRecorder recorder;
    editor.counts.entitiesRedrawn += static_cast<int>(recorder.regenerate(document->database()));
    if (recorder.budgetExceeded()) {
      std::string message = DrawBudgetMessage(recorder.budget());
      editor.Print("\n" + message);
      editor.FailAlways(message);
    }
  }
  ++editor.counts.regenerations;
}

// The variables SETVAR knows: the drawing's header variables that commands
// and the plug-in modules read.
struct Variable {
  const char* name;
  const char* requirement;
  std::string (*get)(ZcDbDatabase* db);
  bool (*set)(ZcDbDatabase* db, const std::string& text);
};

std::string Real(double v) { return kvx::Format("%g", v); }

const Variable kVariables[] = {
    {"AUNITS", "Requires an integer between 0 and 4.", [](ZcDbDatabase* db) { return std::to_string(db->aunits()); },
     [](ZcDbDatabase* db, const std::string& t) {
       int v = 0;
       return ParseInteger(t, 0, 4, v) && db->setAunits(static_cast<int16_t>(v)) == Zcad::eOk;
     }},
    {"AUPREC", "Requires an integer between 0 and 8.", [](ZcDbDatabase* db) { return std::to_string(db->auprec()); },
     [](ZcDbDatabase* db, const std::string& t) {
       int v = 0;
       return ParseInteger(t, 0, 8, v) && db->setAuprec(static_cast<int16_t>(v)) == Zcad::eOk;
     }},
    {"DIMSCALE", "Requires a number that is not negative.", [](ZcDbDatabase* db) { return Real(db->dimscale()); },
     [](ZcDbDatabase* db, const std::string& t) {
       double v = 0.0;
       return ParseNumber(t, v) && db->setDimscale(v) == Zcad::eOk;
     }},
    {"LTSCALE", "Requires a positive number.", [](ZcDbDatabase* db) { return Real(db->ltscale()); },
     [](ZcDbDatabase* db, const std::string& t) {
       double v = 0.0;
       return ParseNumber(t, v) && db->setLtscale(v) == Zcad::eOk;
     }},
    {"TEXTSIZE", "Requires a positive number.", [](ZcDbDatabase* db) { return Real(db->textsize()); },
     [](ZcDbDatabase* db, const std::string& t) {
       double v = 0.0;
       return ParseNumber(t, v) && db->setTextsize(v) == Zcad::eOk;
     }},
    {"CLAYER", "Requires the name of a layer of the drawing that is not frozen.",
     [](ZcDbDatabase* db) {
       ZcDbLayerTableRecord* layer = nullptr;
       std::string name;
       if (zcdbOpenObject(layer, db->clayer(), ZcDb::kForRead) == Zcad::eOk) {
         name = layer->name();
         layer->close();
       }
       return name;
     },
     [](ZcDbDatabase* db, const std::string& t) {
       ZcDbLayerTable* table = nullptr;
       if (db->getLayerTable(table, ZcDb::kForRead) != Zcad::eOk) return false;
       ZcDbObjectId id;
       Zcad::ErrorStatus es = table->getAt(t.c_str(), id);
       table->close();
       return es == Zcad::eOk && db->setClayer(id) == Zcad::eOk;
     }},
};

void SetVar() {
  Editor& editor = Editor::Get();
  ZcApDocument* document = curDoc();
  std::string name;
  if (!editor.ReadAnswer("\nEnter variable name: ", Editor::Take::kWord, name) || name.empty() || Cancelled(name))
    return;
  const Variable* variable = nullptr;
  for (const Variable& v : kVariables)
    if (SameName(name, v.name)) variable = &v;
  if (variable == nullptr || document == nullptr) {
    RejectWithRestOfLine("Unknown variable name " + QuotedValue(kvx::Utf8ToUpper(name)) + ".");
    return;
  }
  ZcDbDatabase* db = document->database();
  for (;;) {
    std::string value;
    std::string prompt = kvx::Format("\nEnter new value for %s <%s>: ", variable->name, variable->get(db).c_str());
    // Enter keeps the value.
    if (!editor.ReadAnswer(prompt, Editor::Take::kLine, value) || value.empty() || Cancelled(value)) return;
    if (variable->set(db, value)) return;
    editor.Reject(variable->requirement);
  }
}

void Quit() { Editor::Get().quit = true; }

const struct {
  const char* name;
  void (*run)();
} kHostCommands[] = {{"REGEN", Regen}, {"SETVAR", SetVar}, {"QUIT", Quit}, {"MENULOAD", MenuLoadCommand}};

void Execute(const std::string& globalName, const std::function<void()>& body) {
  Editor& editor = Editor::Get();
  NotifyEditorReactors("commandWillStart", [&](ZcEditorReactor* r) { r->commandWillStart(globalName.c_str()); });
  ZcApDocument* document = curDoc();
  if (document) zcDocManager->lockDocument(document, ZcAp::kAutoWrite);
  const std::string what = "Command " + globalName;
  editor.RunTelling(what, [&] { return GuardedCallback(what, body); });
  if (document && document == curDoc()) zcDocManager->unlockDocument(document);
  editor.TakeInitGet();  // flags a command set and did not use go with it
}

}  // namespace

bool GuardedCallback(const std::string& what, const std::function<void()>& body) {
  Editor& editor = Editor::Get();
  std::string error;
  try {
    body();
    return true;
  } catch (const ZcRxFatalError& e) {
    editor.Print(std::string("\nFatal error in ") + what + ": " + e.what());
    editor.FailAlways(std::string("Fatal error in ") + what + ": " + e.what());
    editor.quit = editor.ended = true;
    return false;
  } catch (const std::bad_alloc&) {
    // What is left of memory cannot be trusted to finish the session's work.
    editor.Print("\n" + what + " failed: out of memory; the session ends.");
    editor.FailAlways(what + " failed: out of memory");
    editor.quit = editor.ended = true;
    return false;
  } catch (CException* e) {
    error = e->GetMessage().GetString();
    e->ReportError();
    e->Delete();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "an unknown exception";
  }
  editor.Print("\n" + what + " failed: " + error);
  editor.FailAlways(what + " failed: " + error);
  return false;
}

bool RunCommand(const std::string& typed) {
  // "_NAME" asks for the global name and ".NAME" for the host's own
  // command; here every name is both.
  size_t skip = 0;
  while (skip < typed.size() && skip < 2 && (typed[skip] == '_' || typed[skip] == '.')) ++skip;
  std::string name = typed.substr(skip);
  if (name.find('\0') != std::string::npos) return false;  // no command's name holds a NUL
  if (ZcEdCommandStack* stack = zcedRegCmds) {
    if (ZcEdCommand* command = stack->lookupCmd(name.c_str())) {
      // The command may remove itself while it runs.
      ZcRxFunctionPtr function = command->functionAddr();
      Execute(kvx::Utf8ToUpper(command->globalName()), [function] { function(); });
      return true;
    }
  }
  for (const auto& command : kHostCommands) {
    if (SameName(name, command.name)) {
      Execute(command.name, command.run);
      return true;
    }
  }
  return false;
}

// What the command line takes, for "help" or "?": the commands loaded, by
// the group that registered them, the host's own, and where the rest is told.
void PrintCommandLineHelp() {
  std::string text = "\nThe command line takes a command's name, then its answers, one a line; Enter alone answers "
                     "with the default shown in <>, ^C cancels.";
  std::vector<std::pair<std::string, std::string>> groups;  // group, its commands
  if (ZcEdCommandStack* stack = zcedRegCmds)
    for (const ZcEdCommand* command : stack->commands()) {
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == command->groupName(); });
      if (it == groups.end()) it = groups.insert(groups.end(), {command->groupName(), std::string()});
      it->second += (it->second.empty() ? "" : " ") + std::string(command->globalName());
    }
  const std::string& setUp = Editor::Get().Options().withoutModules;
  text += !groups.empty() ? "\nCommands of the plug-in modules loaded:"
          : setUp.empty() ? "\nNo plug-in module is loaded."
                          : "\n" + setUp;
  for (const auto& [group, names] : groups) text += "\n  " + group + ": " + names;
  text += "\nThe host's own: ";
  for (const auto& command : kHostCommands) text += std::string(command.name) + ", ";
  text += "menu (lists the menu's items), menu \"Group/Item\" (runs one); dblclick x,y (edits what lies "
          "there).\nA dialog or message box that opens takes its answers at its own prompt (dlg:, msg:). "
          "Everything is told in docs/host-program.md and docs/scripting.md in the product folder.";
  Editor::Get().Print(text);
}

bool CommandPrompt() {
  Editor& editor = Editor::Get();
  std::string word;
  if (editor.quit || !editor.ReadCommand(word)) return false;
  if (word.empty() || Cancelled(word)) return true;
  // (A command of a module's of that name comes first.)
  if ((word == "?" || SameName(word, "help")) && (zcedRegCmds == nullptr || !zcedRegCmds->lookupCmd(word.c_str()))) {
    PrintCommandLineHelp();
    return !editor.quit;
  }
  if (SameName(word, "dblclick")) {
    std::string text;
    ZcGePoint3d point;
    if (!editor.TakeRestOfLine(text) || !ParsePoint(text, point))
      editor.Reject("A double-click needs its point: dblclick x,y");
    else
      editor.RunTelling("the double-click edit", [&] { return DoubleClick(point); });
    return !editor.quit;
  }
  if (SameName(word, "menu")) {
    std::string path;
    editor.TakeRestOfLine(path);
    PickMenuItem(path);
    return !editor.quit;
  }
  if (!RunCommand(word)) {
    // Text a command sent that names no command is that command's failure,
    // as a command it started that fails is: recorded under the sent line.
    const bool sent = editor.LastInputSent();
    RejectWithRestOfLine("Unknown command " + kvx::QuotedWord(word) + ".");
    if (sent) editor.FailAlways("Unknown command " + kvx::QuotedWord(word) + ".");
    if (!AnyModuleLoaded() && !editor.Options().withoutModules.empty())
      editor.Print("\n" + editor.Options().withoutModules);
  }
  return !editor.quit;
}

}  // namespace host
}  // namespace kvx

using kvx::host::Editor;

int zcedPrompt(const char* text) {
  if (text) zcutPrintf("%s", text);
  return RTNORM;
}

int zcedPostCommandPrompt() {
  ++Editor::Get().counts.commandPromptsPosted;
  return RTNORM;
}

int zcedCommand(int resultType, ...) {
  std::vector<std::string> tokens;
  bool bad = false;
  va_list args;
  va_start(args, resultType);
  // A list without its end marker would read on for ever; no command takes this many answers.
  for (int type = resultType, count = 0; type != RTNONE && type != 0; ++count) {
    switch (type) {
      case RTSTR: {
        const char* text = va_arg(args, const char*);
        tokens.push_back(text ? text : "");
        break;
      }
      case RTREAL: tokens.push_back(kvx::Format("%.17g", va_arg(args, double))); break;
      case RTSHORT:
      case RTLONG: tokens.push_back(kvx::Format("%d", va_arg(args, int))); break;
      case RTPOINT:
      case RT3DPOINT: {
        const double* p = va_arg(args, const double*);
        bad = p == nullptr;
        if (p)
          tokens.push_back(type == RTPOINT ? kvx::Format("%.17g,%.17g", p[0], p[1])
                                           : kvx::Format("%.17g,%.17g,%.17g", p[0], p[1], p[2]));
        break;
      }
      default: bad = true;
    }
    if (bad || count >= 1000) {
      bad = true;
      break;
    }
    type = va_arg(args, int);
  }
  va_end(args);
  if (bad) return RTERROR;
  if (tokens.empty()) return RTNORM;
  Editor& editor = Editor::Get();
  if (editor.commandDepth >= kvx::host::kMaxCommandDepth) {
    editor.Print("\nCommands nest too deeply.");
    return RTERROR;
  }
  static int calls = 0;
  int owner = ++calls;
  std::vector<kvx::host::PendingInput> answers;
  for (size_t i = 1; i < tokens.size(); ++i) {
    kvx::host::PendingInput answer;
    answer.text = tokens[i];
    answer.where = "zcedCommand";
    answer.echo = false;
    answer.owner = owner;
    answers.push_back(answer);
  }
  editor.PushFront(answers);
  bool known = kvx::host::RunCommand(tokens[0]);
  editor.DropPending(owner);  // answers the command did not take go with it
  if (!known) {
    editor.Print("\nUnknown command " + kvx::QuotedWord(tokens[0]) + ".");
    return RTERROR;
  }
  return RTNORM;
}
