#include "untConfigurationLists.h"

#include <QWidget>

TConfigurationLists::TConfigurationLists(QWidget* form, QWidget*, QWidget*, QWidget*, QWidget*, QWidget*)
    : QObject(form)
{
}

TConfigurationLists::~TConfigurationLists() = default;

void TConfigurationLists::FillLists() {}
void TConfigurationLists::SaveLists() {}
void TConfigurationLists::ApplyColumnShares() {}
