#include "untWebNotifyPages.h"

#include <QWidget>

TWebNotifyPages::TWebNotifyPages(QWidget* form, QWidget*, QWidget*, QWidget*) : QObject(form) {}
TWebNotifyPages::~TWebNotifyPages() = default;

void TWebNotifyPages::SectionSelected() {}
void TWebNotifyPages::FillAutoExcludeList() {}
void TWebNotifyPages::ChooseFavouritesFolder(QLineEdit*) {}
void TWebNotifyPages::SaveNotifyResults() {}
void TWebNotifyPages::SaveExcludes() {}
void TWebNotifyPages::SaveAutoExcludes() {}
void TWebNotifyPages::btnWebNotifyStopClick() {}
void TWebNotifyPages::ApplyColumnShares() {}
