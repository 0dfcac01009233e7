/*
 * Keeps an ordered table that maps panel class names to site manager makers, built with empty
 * makers on first use. Registration fills a row or appends one, so makers can arrive in any order
 * while the lookup order stays fixed; the lookup returns a copy of the matched maker.
 */
#include "sites/manager/family_site_managers.h"

#include <utility>

#include "panel/panel_factory.h"

namespace sites {

namespace {

struct TFamilyRow {
  std::string ClassName;
  TFamilySiteManagerMaker Maker;
};

std::vector<TFamilyRow>& Rows() {
  static std::vector<TFamilyRow> rows = [] {
    std::vector<TFamilyRow> out;
    for (std::string_view name : {kFamilyRowAutoDetect, kFamilyRowSolvanta, kFamilyRowOLA, kFamilyRowWQRT,
                                  kFamilyRowWQ1550, kFamilyRowLP896})
      out.push_back({std::string(name), {}});
    return out;
  }();
  return rows;
}

}  // namespace

void RegisterFamilySiteManager(std::string_view PanelClassName, TFamilySiteManagerMaker Maker) {
  for (TFamilyRow& row : Rows()) {
    if (row.ClassName == PanelClassName) {
      row.Maker = std::move(Maker);
      return;
    }
  }
  Rows().push_back({std::string(PanelClassName), std::move(Maker)});
}

TFamilySiteManagerMaker FindFamilySiteManager(const panel::THalvion_Panel& Panel, std::string* RowName) {
  if (RowName) RowName->clear();
  for (const TFamilyRow& row : Rows()) {
    if (!panel::IsClassNamed(Panel, row.ClassName)) continue;
    if (RowName) *RowName = row.ClassName;
    // Stops at the first matching row even when its Maker is empty, so a later row never stands in
    // for it.
    return row.Maker;
  }
  return {};
}

std::vector<std::string> FamilySiteManagerRows() {
  std::vector<std::string> out;
  for (const TFamilyRow& row : Rows()) out.push_back(row.ClassName);
  return out;
}

}  // namespace sites
