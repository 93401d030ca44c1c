#pragma once

// The SQL Query window open over a definition of one of the client stand-ins (Oracle or DAL), made and
// stored by that kind's manager as the Data Sources pane would.

#include "SQLQueryTestSupport.h"

#include "browser/DSrcTypeManager.h"
#include "datasources/StandInSupport.h"

template <class Manager>
class StandInQueryTest : public SQLQueryTest {
  protected:
    void SetUp() override {
        SQLQueryTest::SetUp();
        ASSERT_NE(OpenWindow(), nullptr);
    }
    void TearDown() override {
        DisconnectTool();
        SQLQueryTest::TearDown();
    }
    // The definition stored as "Shop" and read back.
    CDSPref StoredAsShop(CDSPref shop) {
        shop.AskForLogin = 0;
        manager_.StoreNewDataSource("Shop", shop);
        CDSPref stored;
        EXPECT_EQ(manager_.LoadDataSource("Shop", stored), 0);
        return stored;
    }

    StandInFolder standIns_;
    Manager manager_;
};
