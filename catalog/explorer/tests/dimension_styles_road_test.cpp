// Russian drawings hold a dimension style per scale ("ГОСТ-100" of DIMSCALE
// 100, "ГОСТ-50" of 50); the drawing's $DIMSCALE is the scale for new
// dimensions only. Through the host program with the real modules, a run
// that sets the drawing's dimension scale (SETVAR, the catalog's settings)
// leaves every dimension as it was, and the catalog's own dimensions take
// the scale its settings give, as ezdxf reads the saves
// (platform/host/tests/dimension_styles.py).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host_program.h"
#include "test_root.h"

namespace {

using kvx::test::TestRoot;

const std::string kStyles = KVX_SOURCE_DIR "/platform/host/tests/dimension_styles.py";

// Runs a command line; its status, and its output (stderr too).
int RunCommand(const std::string& command, std::string* output, const std::string& folder) {
  const std::string out = folder + "/run.txt";
  const int status = std::system((command + " >" + out + " 2>&1").c_str());
  *output = TestRoot::ReadFile(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Ezdxf() {
  return access("/usr/bin/python3", X_OK) == 0 && std::system("/usr/bin/python3 -c 'import ezdxf'") == 0;
}

// The drawing (an ANSI_1251 release 2000 drawing of ezdxf: $DIMSCALE
// 100, "ГОСТ-100", the current style, and "ГОСТ-50", a linear dimension in
// each) and a table of styles (DIMSCALE 1, 50, 100 by DIMLFAC 1, 2, 0.5,
// with and without an override), each opened by the host program with a
// script and saved, as a user runs it:
//   kalvex-host --root <root> --open r.dxf --script s.scr --save a.dxf
// with s.scr "SETVAR DIMSCALE 4", and again with scripts/demo/catalog.scr,
// whose settings set the drawing's dimension scale to 4 and whose object
// brings dimensions of its own. Each run ends with status 0; every
// dimension keeps its style, every value ezdxf takes for it and the texts
// of its picture, written as read; the catalog's dimensions read the
// scale 4.
TEST(DimensionStylesRoad, SettingTheDrawingsDimensionScaleLeavesEveryDimensionAsItWas) {
  if (!Ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  const std::string folder = root.Path(), r = folder + "/r.dxf", a = folder + "/a.dxf", s = folder + "/s.scr";
  TestRoot::WriteFile(s, "SETVAR DIMSCALE 4\n");
  std::string output;
  for (const char* drawing : {"issue", "table"}) {
    ASSERT_EQ(RunCommand("/usr/bin/python3 " + kStyles + " " + drawing + " " + r, &output, folder), 0) << output;
    const std::string source = TestRoot::ReadFile(r);
    for (const std::string& script : {s, std::string(KVX_SOURCE_DIR "/scripts/demo/catalog.scr")}) {
      SCOPED_TRACE(std::string(drawing) + " " + script);
      std::filesystem::remove(a);
      const std::string road = std::string(KVX_HOST_PROGRAM) + " --root " + root.Path() + " --open " + r +
                               " --script " + script + " --save " + a;
      ASSERT_EQ(RunCommand(road, &output, folder), 0) << output;
      EXPECT_EQ(RunCommand("/usr/bin/python3 " + kStyles + " check " + r + " " + a + " kept", &output, folder), 0)
          << output;
      // What ezdxf wrote of the dimensions is saved as read.
      const std::string saved = TestRoot::ReadFile(a);
      for (size_t at = source.find("\nDIMENSION\n"); at != std::string::npos;
           at = source.find("\nDIMENSION\n", at + 1)) {
        const std::string record = source.substr(at, source.find("\n  0\n", at) - at);
        EXPECT_NE(saved.find(record), std::string::npos) << record;
      }
    }
  }
}

// The README's main job (scripts/run.sh: the demo scripts one after
// another on one drawing) over a drawing of every kind ezdxf writes
// (scripts/ezdxf-every-kind.py, release 2018): its dimensions keep their
// styles, values and pictures, and the catalog's read the scale its
// settings give.
TEST(DimensionStylesRoad, TheMainJobOverADrawingOfEveryKindKeepsItsDimensions) {
  if (!Ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  const std::string folder = root.Path();
  std::string output;
  const std::string make = "/usr/bin/python3 " KVX_SOURCE_DIR "/scripts/ezdxf-every-kind.py " + folder + " R2018";
  ASSERT_EQ(RunCommand(make, &output, folder), 0) << output;
  const std::string source = folder + "/every-kind-r2018.dxf", demo = folder + "/demo.dxf";
  std::filesystem::copy_file(source, demo);
  for (const char* script : {"symbols", "catalog", "catalog-edit", "sheet", "sheet-edit"}) {
    ASSERT_EQ(kvx::test::RunHostScript(root, KVX_SOURCE_DIR "/scripts/demo/" + std::string(script) + ".scr",
                                       "--open " + demo + " --save " + demo, &output),
              0)
        << script << "\n" << output;
  }
  EXPECT_EQ(RunCommand("/usr/bin/python3 " + kStyles + " check " + source + " " + demo + " kept", &output, folder), 0)
      << output;
}

}  // namespace
