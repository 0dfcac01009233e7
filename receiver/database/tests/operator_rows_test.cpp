// Table users on a real file: secrets sealed at rest and loaded back, a fixture of an older
// build with clear secrets sealed at the first load, an installation key that is gone, and
// rows that cannot be read among good ones.
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "receiver/database/operator_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/database/tests/database_test_folder.h"

namespace operator_rows_test {

using namespace receiver;
namespace fs = std::filesystem;

// Saves operators through the table object, looks at the stored bytes beneath it, and loads them
// again through new table objects. Table objects in a test share nothing but the database and the
// key file, so whatever a later one can open must come from those two. FileText reads a file in
// binary mode and supplies the SQL of the fixture.
std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The raw value of a column of the row with that operator id, and its SQLite type.
struct TRawValue {
  // A missing row keeps this default, so it looks the same as a NULL column.
  int Type = SQLITE_NULL;
  std::string Bytes;
};
// The column name goes into the SQL text because a name cannot be bound as a parameter; pass fixed
// names only. typeof is asked in the same query, since the bytes alone do not tell text from a
// blob.
TRawValue Raw(TSQLiteConnection& db, int32_t operatorID, const char* column) {
  TSQLiteStatement row =
      db.Prepare(std::string("SELECT typeof(") + column + "), " + column + " FROM users WHERE operator_id = ?1");
  row.Bind(1, static_cast<int64_t>(operatorID));
  TRawValue value;
  if (!row.Step()) return value;
  const std::string type = row.Text(0);
  // Numbers come out as -1, as these tests expect just blobs, text and NULL.
  value.Type = type == "blob" ? SQLITE_BLOB : type == "text" ? SQLITE_TEXT : type == "null" ? SQLITE_NULL : -1;
  value.Bytes = std::string(row.Blob(1));
  return value;
}

std::unique_ptr<THVXReceiverOperator> NewOperator(int32_t id, const std::string& name, const std::string& password,
                                                  const std::string& answer) {
  auto op = std::make_unique<THVXReceiverOperator>();
  op->OperatorID = id;
  op->SetUserName(name);
  op->SetPassword(password);
  op->SetSecretQuestion(3);
  op->SetSecretAnswer(answer);
  op->SetEmailAddress(name + "@example.com");
  op->SetGroup(ogMedium);
  return op;
}

class OperatorRowsTest : public database_test::TOpenDatabaseTest {
 protected:
  OperatorRowsTest() : TOpenDatabaseTest("operator_rows") {}
  void SetUp() override {
    TOpenDatabaseTest::SetUp();
    // The base SetUp must run first, because it empties and names root_. Only the folder is made
    // here; the key file is left to the table object.
    fs::create_directories(root_ / "Ini");
    keyFile_ = (root_ / "Ini" / "HVXReceiverSettings.key").string();
  }

  // ASSERT_TRUE leaves just this helper, not the calling test; the transaction is then dropped
  // without a commit.
  void Save(TOperatorTable& table, const THVXReceiverOperator& op) {
    TSQLiteTransaction transaction(db_.Connection());
    ASSERT_TRUE(table.SaveOperator(op, true, false));
    transaction.Commit();
    table.ForgetStandIns(op.OperatorID, op);
  }

  std::string keyFile_;
};

TEST_F(OperatorRowsTest, SecretsAreSealedAtRestAndLoadBack) {
  {
    TOperatorTable table(db_.Connection(), keyFile_);
    Save(table, *NewOperator(1, "carol", "c4rol!", "Rex the dog"));
    // Dave gets the same password and answer as carol, so the difference in stored bytes checked
    // below cannot come from different secrets.
    Save(table, *NewOperator(2, "dave", "c4rol!", "Rex the dog"));
  }
  for (int32_t id : {1, 2})
    for (const char* column : {"user_password", "user_secretanswer"}) {
      const TRawValue raw = Raw(db_.Connection(), id, column);
      EXPECT_EQ(raw.Type, SQLITE_BLOB) << column;
      EXPECT_EQ(raw.Bytes.find("c4rol"), std::string::npos) << column;
      EXPECT_EQ(raw.Bytes.find("Rex"), std::string::npos) << column;
    }
  // A fresh nonce per write: the same secret never stores the same bytes.
  EXPECT_NE(Raw(db_.Connection(), 1, "user_password").Bytes, Raw(db_.Connection(), 2, "user_password").Bytes);

  // A new table object has to open the values with the key file, as the one that sealed them is
  // gone.
  TOperatorTable table(db_.Connection(), keyFile_);
  THVXReceiverOperatorList list;
  const TDatabaseLoadResult loaded = table.FillOperatorList(list);
  EXPECT_EQ(loaded.Loaded, 2);
  ASSERT_NE(list.GetOperator(1), nullptr);
  EXPECT_EQ(list.GetOperator(1)->Password(), "c4rol!");
  EXPECT_EQ(list.GetOperator(1)->SecretAnswer(), "Rex the dog");
  EXPECT_EQ(list.GetOperator(1)->Group(), ogMedium);
  // Filling the list goes through the operator's fields but must not leave it marked as changed.
  EXPECT_FALSE(list.GetOperator(1)->Changed());

  // A sealed value moved to another operator's row or column does not open.
  const std::string carols = Raw(db_.Connection(), 1, "user_password").Bytes;
  // Carol's sealed password goes into two places in dave's row: the same column of another row,
  // and another column as well. Dave's own password was also "c4rol!", so the last check shows
  // that the copied value was not opened, although it would have given the right text.
  TSQLiteStatement move = db_.Connection().Prepare(
      "UPDATE users SET user_password = ?1, user_secretanswer = ?1 WHERE operator_id = 2");
  move.BindBlob(1, carols).Run();
  const std::optional<TOperatorRow> dave = table.FindRow(2);
  ASSERT_TRUE(dave);
  EXPECT_FALSE(dave->PasswordOpened);
  EXPECT_FALSE(dave->AnswerOpened);
  EXPECT_NE(dave->Password, "c4rol!");
}

TEST_F(OperatorRowsTest, ClearSecretsOfAnOlderBuildAreSealedAtTheFirstLoad) {
  // The environment variable must name the folder with the fixture; without it the test stops
  // here.
  const char* dataDir = std::getenv("HRVS_TEST_DATA");
  ASSERT_NE(dataDir, nullptr);
  db_.Connection().Execute(FileText(fs::path(dataDir) / "operators_clear.sql"));
  // Confirms that the fixture starts with clear text, so that the blobs found after the load are
  // the work of the load.
  ASSERT_EQ(Raw(db_.Connection(), 1, "user_password").Type, SQLITE_TEXT);

  TOperatorTable table(db_.Connection(), keyFile_);
  THVXReceiverOperatorList list;
  EXPECT_EQ(table.FillOperatorList(list).Loaded, 3);
  ASSERT_NE(list.GetOperator(1), nullptr);
  EXPECT_EQ(list.GetOperator(1)->Password(), "c4rol!");
  EXPECT_EQ(list.GetOperator(1)->SecretAnswer(), "Rex the dog");
  EXPECT_FALSE(list.GetOperator(2)->Enabled());
  EXPECT_TRUE(list.GetOperator(0)->Enabled());
  // Operator id 0 is a valid id and is sealed like the others.
  for (int32_t id : {0, 1, 2}) {
    const TRawValue raw = Raw(db_.Connection(), id, "user_password");
    EXPECT_EQ(raw.Type, SQLITE_BLOB) << id;
    EXPECT_EQ(raw.Bytes.find(list.GetOperator(id)->Password()), std::string::npos) << id;
  }
  EXPECT_EQ(Raw(db_.Connection(), 1, "user_secretanswer").Type, SQLITE_BLOB);
  EXPECT_EQ(Raw(db_.Connection(), 0, "user_secretanswer").Type, SQLITE_NULL) << "no answer stays none";

  // And the sealed values load back the same.
  THVXReceiverOperatorList again;
  // The first load read clear text; this one meets blobs and has to open them.
  EXPECT_EQ(TOperatorTable(db_.Connection(), keyFile_).FillOperatorList(again).Loaded, 3);
  EXPECT_EQ(again.GetOperator(2)->Password(), "d@ve99");
  EXPECT_EQ(again.GetOperator(2)->SecretAnswer(), "blue");
}

TEST_F(OperatorRowsTest, WithoutTheKeyFileNoPasswordMatchesAndTheRowKeepsItsValue) {
  {
    TOperatorTable table(db_.Connection(), keyFile_);
    Save(table, *NewOperator(1, "carol", "c4rol!", "Rex"));
    Save(table, *NewOperator(2, "dave", "d@ve99", "blue"));
  }
  // The sealed bytes are kept so that a later save can be compared with them exactly.
  const std::string stored = Raw(db_.Connection(), 1, "user_password").Bytes;
  fs::remove(keyFile_);

  TOperatorTable table(db_.Connection(), keyFile_);
  THVXReceiverOperatorList list;
  EXPECT_EQ(table.FillOperatorList(list).Loaded, 2) << "the operators are still listed";
  THVXReceiverOperator* carol = list.GetOperator(1);
  ASSERT_NE(carol, nullptr);
  // Without the key, carol's password must match neither her real one, nor an empty one, nor
  // another operator's.
  for (const std::string& tried : {std::string("c4rol!"), std::string(), std::string("d@ve99")})
    EXPECT_NE(carol->Password(), tried);
  EXPECT_NE(carol->SecretAnswer(), "Rex");
  EXPECT_NE(carol->Password(), list.GetOperator(2)->Password()) << "no shared stand-in";

  // Saving the list as it is leaves the unreadable values as they were.
  Save(table, *carol);
  EXPECT_EQ(Raw(db_.Connection(), 1, "user_password").Bytes, stored);
  // A new password from the administrator works again (a new key file is made).
  carol->SetPassword("n3w");
  Save(table, *carol);
  THVXReceiverOperatorList reloaded;
  TOperatorTable(db_.Connection(), keyFile_).FillOperatorList(reloaded);
  EXPECT_EQ(reloaded.GetOperator(1)->Password(), "n3w");
  // Dave's row is still sealed with the removed key, which the new key file does not replace.
  EXPECT_NE(reloaded.GetOperator(2)->Password(), "d@ve99") << "dave still waits for a new password";
}

TEST_F(OperatorRowsTest, RowsThatCannotBeReadAreLeftOutAndUntouched) {
  {
    TOperatorTable table(db_.Connection(), keyFile_);
    Save(table, *NewOperator(1, "carol", "c4rol!", "Rex"));
  }
  // The first row has an id that is not a number and the second a group that is not accepted. The
  // third is good and comes last, so it loads only if the loop goes on after the bad ones: carol
  // and zed make 2 loaded, with 2 skipped.
  db_.Connection().Execute(
      "INSERT INTO users (operator_id, user_name, user_password, user_group) VALUES ('x', 'bad id', 'p', 0);"
      "INSERT INTO users (operator_id, user_name, user_password, user_group) VALUES (7, 'bad group', 'p', 9);"
      "INSERT INTO users (operator_id, user_name, user_password, user_group) VALUES (8, 'zed', 'z3d', 4);");
  TOperatorTable table(db_.Connection(), keyFile_);
  THVXReceiverOperatorList list;
  const TDatabaseLoadResult result = table.FillOperatorList(list);
  EXPECT_EQ(result.Loaded, 2);
  EXPECT_EQ(result.Skipped, 2);
  EXPECT_NE(list.GetOperator(1), nullptr);
  ASSERT_NE(list.GetOperator(8), nullptr) << "rows after a bad one still load";
  EXPECT_EQ(list.GetOperator(8)->Password(), "z3d");
  EXPECT_EQ(Raw(db_.Connection(), 7, "user_password").Type, SQLITE_TEXT) << "a skipped row is not written";
}

TEST_F(OperatorRowsTest, OverlongNamesAndPasswordsAreRefusedNeverCut) {
  TOperatorTable table(db_.Connection(), keyFile_);
  struct Case {
    std::string name, password;
    bool refused;
  };
  // The limits are 16 characters for a name and 10 for a password, tried at the limit and one
  // above it. The last password has ten characters in twenty bytes and is accepted, so characters
  // are counted, not bytes.
  const Case cases[] = {{"sixteen-letters!", "ten-chars!", false},
                        {"seventeen-letters", "x", true},
                        {"x", "eleven-char", true},
                        {"x", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", false}};
  for (const Case& c : cases) {
    const auto op = NewOperator(1, c.name, c.password, "");
    // CheckLengths returns a value when it refuses and nothing when the lengths fit.
    EXPECT_EQ(table.CheckLengths(*op).has_value(), c.refused) << c.name << " / " << c.password;
  }
}

}  // namespace operator_rows_test
