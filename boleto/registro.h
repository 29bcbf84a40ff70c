// Load and unload of the slip library: the plug-in's ordered initialiser calls RegisterAll (the 28
// bank classes in their order, then the five field-mapping lists) and UnregisterAll at exit.
#pragma once

namespace boleto {

void RegisterAll();
// Undoes RegisterAll in reverse; afterwards the mapping lists hold no list.
void UnregisterAll();

}  // namespace boleto
