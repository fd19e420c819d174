#include "untNetToolsPages.h"

#include <QWidget>

TNetToolsPages::TNetToolsPages(QWidget* form, QWidget*, QWidget*, QWidget*) : QObject(form) {}
TNetToolsPages::~TNetToolsPages() = default;

void TNetToolsPages::cmdFingerRefreshClick() {}
void TNetToolsPages::cmdPingRefreshClick() {}
void TNetToolsPages::cmdPOP3RefreshClick() {}
void TNetToolsPages::SaveFingerEntries() {}
void TNetToolsPages::SavePingEntries() {}
void TNetToolsPages::SavePOP3Entries() {}
void TNetToolsPages::cmdFingerCancelClick() {}
void TNetToolsPages::cmdPingCancelClick() {}
void TNetToolsPages::cmdPOP3CancelClick() {}
void TNetToolsPages::ApplyColumnShares() {}
