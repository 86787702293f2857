// The editable catalog tree's own resources, in every library that compiles
// the tree: its menu and the database keys of the two bases it writes to.
#include "framework/framework.h"

namespace {

const kvx::ResourceRegistration kTreeResources({},
                                               {{27167,
                                                 {{"Дерево",
                                                   0,
                                                   0,
                                                   {{"Редактировать", 32771},
                                                    {nullptr, 0},
                                                    {"Добавить группу", 32776},
                                                    {"Добавить объект", 32778},
                                                    {nullptr, 0},
                                                    {"Удалить", 32775}}}}}},
                                               {{27046, "ARM"}, {27048, "USDB"}});

}  // namespace
