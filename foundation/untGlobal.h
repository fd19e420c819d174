#pragma once
// The foundation's chief header: the shared records, tables, settings, cost engine, log
// files, text routines and system services. Each concern has its own header behind it.
#include "untCodepage.h"
#include "untReset.h"
#include "untRecords.h"
#include "untTables.h"
#include "untText.h"
#include "untRegistry.h"
#include "untSettings.h"
#include "untServices.h"
#include "untCost.h"
#include "untLogFiles.h"
#include "untMainLink.h"
