// The test doubles' constructors and destructors: defined here once, so that each test file that uses a
// mock does not compile the whole mock again.

#include "AppFileTestSupport.h"
#include "DatabaseSpecTestSupport.h"

MockDataSource::MockDataSource() = default;
MockDataSource::~MockDataSource() = default;

MockServerState::MockServerState() = default;
MockServerState::~MockServerState() = default;

FakeDataSourceServices::FakeDataSourceServices() { SetDataSourceServices(this); }
FakeDataSourceServices::~FakeDataSourceServices() { SetDataSourceServices(nullptr); }
