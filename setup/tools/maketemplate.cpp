// Writes the product's drawing template "kvxspds.dwt": a drawing (DXF) with
// every linetype the shipped databases name ("CENTER", "OSEVAYA", "DASHED";
// "Continuous" is in every drawing) and the GOST text styles. The catalog
// module takes a linetype a drawing lacks from here.
//   kvx_maketemplate OUTPUT
#include <cstdio>

#include "host/host.h"

namespace {

void AddLinetype(ZcDbLinetypeTable* table, const char* name, const char* comment, std::initializer_list<double> dashes) {
  auto* record = new ZcDbLinetypeTableRecord();
  record->setName(name);
  record->setComments(comment);
  record->setNumDashes(static_cast<int>(dashes.size()));
  double length = 0;
  int i = 0;
  for (double dash : dashes) {
    record->setDashLengthAt(i++, dash);
    length += dash < 0 ? -dash : dash;
  }
  record->setPatternLength(length);
  ZcDbObjectId id;
  table->add(id, record);
  record->close();
}

void AddTextStyle(ZcDbTextStyleTable* table, const char* name, const char* file, double widthFactor) {
  auto* record = new ZcDbTextStyleTableRecord();
  record->setName(name);
  record->setFileName(file);
  record->setXScale(widthFactor);
  ZcDbObjectId id;
  table->add(id, record);
  record->close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kvx_maketemplate OUTPUT\n", stderr);
    return 2;
  }
  ZcDbDatabase drawing;
  ZcDbLinetypeTable* linetypes = nullptr;
  drawing.getLinetypeTable(linetypes, ZcDb::kForWrite);
  AddLinetype(linetypes, "CENTER", "Center ____ _ ____ _ ____", {31.75, -6.35, 6.35, -6.35});
  AddLinetype(linetypes, "OSEVAYA", "Осевая ____ . ____ . ____", {25.0, -3.0, 1.0, -3.0});
  AddLinetype(linetypes, "DASHED", "Dashed __ __ __ __ __ __ __", {12.7, -6.35});
  linetypes->close();
  ZcDbTextStyleTable* styles = nullptr;
  drawing.getTextStyleTable(styles, ZcDb::kForWrite);
  AddTextStyle(styles, "GOST A", "gost_a.shx", 0.8);
  AddTextStyle(styles, "GOST B", "gost_b.shx", 0.8);
  AddTextStyle(styles, "GOST 2.304B", "gost_b.shx", 1.0);
  styles->close();
  std::string error;
  if (kvx::host::WriteDxfFile(&drawing, argv[1], &error) != Zcad::eOk) {
    std::fprintf(stderr, "kvx_maketemplate: cannot write %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
