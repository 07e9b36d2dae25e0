// Tests of the errno map and the path errors of the POSIX file layer.
#include "core/file/unix/posix_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/common/module_name.h"
#include "core/include/file/file_error.h"

namespace {

// Sets errno, has the error layer build an error from it, and inspects the code, message, fields
// and nested cause. errno is an input to MakePosixFileError, so it is set directly before the
// call, with nothing in between that could overwrite it. An errno with a file code of its own
// replaces the code and message of the caller; otherwise these stay, and either way the errno ends
// up in a nested POSIX error. The number of paths decides the names of the fields.
Common::Error FailWith(int errnoValue, std::uint32_t ownCode, const char* path1 = "/tmp/x",
                       const char* path2 = nullptr) {
  errno = errnoValue;
  return MakePosixFileError(ownCode, u"own message", path1, path2, ERROR_LOCATION);
}

TEST(PosixFileErrorTest, ErrnoMapReplacesCodeAndMessage) {
  struct Case {
    int errnoValue;
    std::uint32_t ownCode;
    FileErrorCode expected;
  };
  // The result follows the errno and not the code passed in: EPERM given with 0x40008 comes out as
  // AccessDenied. The last row shows that 0x40017, which keeps its code for some errnos in the
  // next test, still gives way to ENOENT.
  const Case cases[] = {
      {EPERM, 0x40008, FileErrorCode::AccessDenied},
      {EACCES, 0x40007, FileErrorCode::AccessDenied},
      {ETXTBSY, 0x40003, FileErrorCode::AccessDenied},
      {ENOENT, 0x40008, FileErrorCode::NotFound},
      {ENOMEM, 0x40002, FileErrorCode::OutOfMemory},
      {EBUSY, 0x40008, FileErrorCode::NotReady},
      {ENODEV, 0x40007, FileErrorCode::NotReady},
      {ENOMEDIUM, 0x40001, FileErrorCode::NotReady},
      {EEXIST, 0x4000A, FileErrorCode::AlreadyExists},
      {ENOSPC, 0x40003, FileErrorCode::NoSpace},
      {EROFS, 0x40003, FileErrorCode::ReadOnly},
      {EOPNOTSUPP, 0x40003, FileErrorCode::NotSupported},
      {ENOENT, 0x40017, FileErrorCode::NotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errnoValue);
    const Common::Error error = FailWith(c.errnoValue, c.ownCode);
    EXPECT_EQ(error.GetCode(), ToCode(c.expected));
    EXPECT_EQ(error.GetMessage(), GetFileErrorMessage(c.expected));
    EXPECT_EQ(error.GetSubError().GetCode(), Common::kPosixErrorCode);
    EXPECT_EQ(error.GetSubError().GetNumberField("code"), c.errnoValue);
  }
}

TEST(PosixFileErrorTest, UnmappedErrnoAndRefusedLockKeepOwnCode) {
  struct Case {
    int errnoValue;
    std::uint32_t ownCode;
  };
  // The first four errnos have no file code. The second row of cases depends on the code passed
  // in: EACCES with 0x40007 became AccessDenied above, but with 0x40017 it stays 0x40017. An errno
  // of 0 still gets a nested cause.
  const Case cases[] = {
      {0, 0x40002},      {EISDIR, 0x40008}, {ENOTEMPTY, 0x40008}, {EXDEV, 0x40009},
      {EACCES, 0x40017}, {EPERM, 0x40017},  {EAGAIN, 0x40017},    {ETXTBSY, 0x40017},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errnoValue);
    const Common::Error error = FailWith(c.errnoValue, c.ownCode);
    EXPECT_EQ(error.GetCode(), c.ownCode);
    EXPECT_EQ(error.GetMessage(), u"own message");
    EXPECT_EQ(error.GetSubError().GetCode(), Common::kPosixErrorCode);
    EXPECT_EQ(error.GetSubError().GetNumberField("code"), c.errnoValue);
  }
}

TEST(PosixFileErrorTest, OnePathGivesPathField) {
  const Common::Error error = FailWith(ENOENT, 0x40008, "/tmp/x");
  EXPECT_EQ(error.GetCode(), ToCode(FileErrorCode::NotFound));
  EXPECT_STREQ(error.GetTextField("path"), "/tmp/x");
  // The names come in one list separated by commas, with the module field after the paths.
  EXPECT_STREQ(error.GetFieldNames(), "path,$module");
  EXPECT_EQ(error.GetTextField("path1"), nullptr);
  // Field names are matched with regard to case.
  EXPECT_EQ(error.GetTextField("Path"), nullptr);
  EXPECT_STREQ(error.GetTextField("$module"), Common::kResourceModuleName);
  // The POSIX error is the end of the chain; nothing is nested below it.
  EXPECT_TRUE(error.GetSubError().GetSubError().IsSuccess());
}

TEST(PosixFileErrorTest, TwoPathsGivePath1AndPath2) {
  const Common::Error error = FailWith(EXDEV, 0x40009, "/a/old", "/b/new");
  EXPECT_EQ(error.GetCode(), 0x40009u);
  EXPECT_STREQ(error.GetTextField("path1"), "/a/old");
  EXPECT_STREQ(error.GetTextField("path2"), "/b/new");
  // With two paths the single "path" field is absent, so a reader of errors has to expect either
  // form.
  EXPECT_EQ(error.GetTextField("path"), nullptr);
  EXPECT_STREQ(error.GetFieldNames(), "path1,path2,$module");
}

TEST(PosixFileErrorTest, NoFirstPathGivesNoFields) {
  // A null first path means no paths at all: the second is dropped although it is given.
  const Common::Error error = FailWith(EIO, 0x40003, nullptr, "/ignored");
  EXPECT_EQ(error.GetCode(), 0x40003u);
  EXPECT_STREQ(error.GetFieldNames(), "$module");
  EXPECT_EQ(error.GetSubError().GetNumberField("code"), EIO);
}

TEST(PosixFileErrorTest, FileCodeFormCarriesTheCodesOwnMessage) {
  errno = EISDIR;
  const Common::Error error =
      MakePosixFileError(FileErrorCode::RemoveFailed, "/d", nullptr, ERROR_LOCATION);
  EXPECT_EQ(error.GetCode(), ToCode(FileErrorCode::RemoveFailed));
  EXPECT_EQ(error.GetMessage(), GetFileErrorMessage(FileErrorCode::RemoveFailed));
  EXPECT_STREQ(error.GetTextField("path"), "/d");
  EXPECT_EQ(error.GetSubError().GetNumberField("code"), EISDIR);
}

TEST(PosixFileErrorTest, TwoPathErrorHasNoPosixCause) {
  // ENOENT would turn the code into NotFound if errno were looked at. This maker has to ignore it
  // and nest no cause.
  errno = ENOENT;
  const Common::Error error =
      MakeTwoPathError(0x4000E, u"no links", "/l", "target", ERROR_LOCATION);
  EXPECT_EQ(error.GetCode(), 0x4000Eu);
  EXPECT_EQ(error.GetMessage(), u"no links");
  EXPECT_STREQ(error.GetTextField("path2"), "target");
  EXPECT_TRUE(error.GetSubError().IsSuccess());
}

}  // namespace
