#pragma once

// The one version of ZEMqra: the executables' version resource and `qra --version` both read it.
// Plain defines only: windres reads this file too.

#define ZEMQRA_VERSION 1, 0, 0, 0
#define ZEMQRA_VERSION_TEXT "1.0.0.0"
// The product name of the version resource: `qra create` takes as its stub only a program
// that carries it (tools/qra/stub_check.cpp).
#define ZEMQRA_PRODUCT_NAME "ZEMqra"
