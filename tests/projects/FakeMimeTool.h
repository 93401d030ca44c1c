#pragma once

// The desktop's MIME tool stood in for by a script of the test's own, first on PATH while it lives, so that
// no test depends on whether the machine has the desktop's tool or what it answers.

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class FakeMimeTool {
  public:
    // BODY: the shell script's lines after "#!/bin/sh"; the tool's arguments are $1 "query", $2 "default",
    // $3 the MIME type.
    explicit FakeMimeTool(const QString& body) {
        EXPECT_TRUE(folder_.isValid());
        QFile tool(folder_.filePath("xdg-mime"));
        EXPECT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write(("#!/bin/sh\n" + body).toUtf8());
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
        tool.close();
        path_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(folder_.path()) + ':' + path_);
    }
    ~FakeMimeTool() { qputenv("PATH", path_); }
    FakeMimeTool(const FakeMimeTool&) = delete;
    FakeMimeTool& operator=(const FakeMimeTool&) = delete;

    QString FilePath(const QString& name) const { return folder_.filePath(name); }

  private:
    QTemporaryDir folder_;
    QByteArray path_;
};
