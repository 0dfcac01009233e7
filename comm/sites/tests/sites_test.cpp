// The open sites: what a site owns and frees, and the list's finders.
#include "comm/sites/sites.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "panel/panel_base.h"

namespace comm::sites_test {

// Counts the panels alive, to see the site free the one it owns.
int gLivePanels = 0;
class TCountedPanel : public panel::THalvion_Panel {
 public:
  TCountedPanel() { ++gLivePanels; }
  ~TCountedPanel() override { --gLivePanels; }
};

// An account record and its panel info under short names. The site built from it keeps a plain
// pointer to the account, so an Account must outlive that site.
struct Account {
  explicit Account(int32_t itemNo, int32_t panelItemNo = 0) {
    account.ItemNo = itemNo;
    account.AccountGuid = platform::CreateGuid();
    info.ItemNo = panelItemNo;
  }
  TAccount account;
  // Binds to the object that account hands out, so account has to stay declared above it: members
  // are initialized in declaration order.
  TPanelInfo& info = *account.PanelInfo();
};

std::unique_ptr<TSite> SiteOf(Account& a) {
  auto site = std::make_unique<TSite>();
  site->SetAccount(&a.account);
  return site;
}

TEST(Sites, AFreedSiteFreesItsPanelAndClearsTheLinkButLeavesTheAccount) {
  Account a(1);
  // release() gives the panel up to the link. From here the site's destructor is what deletes it,
  // which the counter shows by going from 1 back to 0.
  a.info.LinkedObject = panel::CreatePanelObject<TCountedPanel>().release();
  ASSERT_EQ(gLivePanels, 1);
  auto site = SiteOf(a);
  site->SetPassword("secret");
  site->SetBaseSiteManager(std::make_unique<TBaseSiteManager>());
  EXPECT_TRUE(site->UsePassword());
  EXPECT_FALSE(site->ComLinkCreated());
  EXPECT_EQ(site->Panel(), a.info.LinkedObject);
  site.reset();
  EXPECT_EQ(gLivePanels, 0);
  EXPECT_EQ(a.info.LinkedObject, nullptr);
  EXPECT_EQ(a.account.ItemNo, 1);

  // Without an account it frees only its own objects.
  auto alone = std::make_unique<TSite>();
  alone->ThreadIDList().Add(5);
  alone.reset();
}

TEST(Sites, FindersReturnTheFirstMatchAndCompareItemNumbersUnsigned) {
  Account first(7, -1), second(7, 3);  // the same account twice; a panel item number 0xFFFFFFFF
  // Declared before the list, so it is destroyed after the site whose manager points at it.
  auto panelA = panel::CreatePanelObject<TCountedPanel>();
  TSites sites;
  auto siteA = SiteOf(first);
  siteA->SetBaseSiteManager(std::make_unique<TBaseSiteManager>());
  siteA->BaseSiteManager()->SetPanel(panelA.get());
  // Plain pointers are kept for the comparisons below, since the list takes over the ownership.
  TSite* a = siteA.get();
  sites.Add(std::move(siteA));
  TSite* b = SiteOf(second).release();
  sites.Add(std::unique_ptr<TSite>(b));
  // Both accounts now share item number 7 and one GUID, so a search by either has two matches and
  // the order in the list decides.
  b->Account()->AccountGuid = first.account.AccountGuid;

  EXPECT_EQ(sites.FindPanel(nullptr), nullptr);
  EXPECT_EQ(sites.FindPanel(panelA.get()), a);
  // The question is asked with b's account, yet the answer is a: the match goes by the account's
  // values, not by its address.
  EXPECT_EQ(sites.FindAccount(&second.account), a);
  EXPECT_EQ(sites.FindSiteFromAccountGuid(first.account.AccountGuid), a);
  EXPECT_EQ(sites.FindSiteFromPanelItemNo(3), b);
  EXPECT_EQ(sites.FindSiteFromPanelItemNo(-1), nullptr);
  EXPECT_EQ(sites.FindSiteFromPanelItemNo(4), nullptr);
  EXPECT_EQ(sites.IndexOf(b), 1);

  std::vector<TAccount*> accounts;
  sites.GetAccounts(&accounts);
  EXPECT_EQ(accounts, (std::vector<TAccount*>{&first.account, &second.account}));
  std::vector<TAccount*> notEmpty{nullptr};
  sites.GetAccounts(&notEmpty);
  // A vector that already holds something is left as it is: the size stays 1 instead of growing to
  // 3.
  EXPECT_EQ(notEmpty.size(), 1u);
  sites.GetAccounts(nullptr);

  // Extract hands the ownership back, so the site lives on in taken while the list shrinks from 2
  // to 1.
  std::unique_ptr<TSite> taken = sites.Extract(b);
  EXPECT_EQ(taken.get(), b);
  EXPECT_EQ(sites.Count(), 1);
}

}  // namespace comm::sites_test
