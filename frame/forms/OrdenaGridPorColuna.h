// OrdenaGridPorColuna: re-sorts the query behind a data grid by a clicked column, ascending on
// the first click and descending on the next; a text the database rejects is put back.
#pragma once

#include "platform/ui/grid.h"

namespace frame {

// "Erro no filtro!" and the old text reopened, then the silent abort, when the sorted text fails.
void OrdenaGridPorColuna(ui::DBGrid* grid, ui::GridColumn* column);

}  // namespace frame
