/*
 * Writes a PNG rendering from the sales test fixture to a fixed /tmp path, asserting nothing about
 * it.
 */
#include "tests/sales/sales_fixture.h"
#include "platform/ui/render.h"
TEST_F(SalesTest, ZZForm) { ui::RenderFormToPng(*f, "/tmp/form_std.png"); }
