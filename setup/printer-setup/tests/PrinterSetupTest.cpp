// The virtual printers on the run's private print server (a CTest fixture
// around scripts/print-server.sh): queues, copies, removal and the driver step.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "VirtualPrinters.h"
#include "platform/PrintServer.h"
#include "printersetup/PrinterSetup.h"
#include "dravo_test/Shell.h"

namespace {

// Counts with the same match that removal uses, so copies are included. A server that cannot be
// listed counts as 0 queues.
int CountQuirQueues()
{
    std::error_code ec;
    const auto queues = platform::ListPrintQueues(ec);
    int n = 0;
    for (const auto& q : queues.value_or(std::vector<platform::PrintQueue>()))
        n += printersetup::IsQueueOfPrinter(q.name, "Korrind QUIR Converter") ? 1 : 0;
    return n;
}

}  // namespace

TEST(PrinterNames, QueueNamesAndCopies)
{
    EXPECT_EQ(printersetup::QueueName("Korrind QUIR Converter"), "Korrind_QUIR_Converter");
    EXPECT_EQ(printersetup::QueueName("Korrind QUIR Converter(Copy2)"), "Korrind_QUIR_Converter(Copy2)");
    // The false cases are near misses: no digits, a letter for the number, a digit without
    // brackets, and another printer's queue.
    struct Case {
        const char* queue;
        bool ours;
    } cases[] = {{"Korrind_QUIR_Converter", true},        {"Korrind_QUIR_Converter(Copy2)", true},
                 {"Korrind_QUIR_Converter(Copy12)", true}, {"Korrind_QUIR_Converter(Copy)", false},
                 {"Korrind_QUIR_Converter(Copyx)", false}, {"Korrind_QUIR_Converter2", false},
                 {"Korrind_PS-QUIR_Converter", false}};
    for (const Case& c : cases)
        EXPECT_EQ(printersetup::IsQueueOfPrinter(c.queue, "Korrind QUIR Converter"), c.ours) << c.queue;
}

TEST(PrinterSetup, QueuesOfThePrivateServerAreListed)
{
    // ASSERT ends the test here, so lpstat is never run with an empty server name.
    ASSERT_FALSE(platform::PrivatePrintServerSocket().empty()) << "the print_server fixture is not running";
    int status = 0;
    const std::string listing = dravo_test::Shell("lpstat -h '" + platform::PrivatePrintServerSocket() + "' -p -v", &status);
    EXPECT_EQ(status, 0) << listing;
    // The three printers must be installed before this test runs; nothing in it adds them.
    for (const char* line : {"printer Korrind_QUIR_Converter is idle", "printer Korrind_ZID_Converter",
                             "printer Korrind_PS-QUIR_Converter", "device for Korrind_QUIR_Converter: dravo:/quir",
                             "device for Korrind_ZID_Converter: dravo:/zid",
                             "device for Korrind_PS-QUIR_Converter: dravo:/ps"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    std::error_code ec;
    const auto queue = platform::FindPrintQueue("Korrind_QUIR_Converter", ec);
    ASSERT_TRUE(queue);
    // The queue name has '_' for blanks, while the description keeps the name as written.
    EXPECT_EQ(queue->description, "Korrind QUIR Converter");
}

TEST(PrinterSetup, SecondInstallIsACopyAndRemovalTakesEveryQueue)
{
    ASSERT_FALSE(platform::PrivatePrintServerSocket().empty());
    // The test needs exactly one QUIR queue at its start and leaves one at its end, which the
    // count in FailedDriverStepFailsTheInstall relies on.
    ASSERT_EQ(CountQuirQueues(), 1);
    // Two different exports install the same printer: the base name is taken, so the first call
    // makes (Copy2) and the second (Copy3), three queues in all.
    EXPECT_EQ(AddKorrindNewPrintersX(0, 0), 1);
    EXPECT_EQ(AddKorrindPrintersX64(), 1);
    std::error_code ec;
    const auto copy = platform::FindPrintQueue("Korrind_QUIR_Converter(Copy2)", ec);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->description, "Korrind QUIR Converter(Copy2)");
    EXPECT_EQ(copy->deviceUri, "dravo:/quir");
    EXPECT_TRUE(platform::FindPrintQueue("Korrind_QUIR_Converter(Copy3)", ec));
    EXPECT_EQ(CountQuirQueues(), 3);
    // Removal takes the copies too: none is left without its printer.
    EXPECT_EQ(DelKorrindNewPrintersX(), 1);
    EXPECT_EQ(CountQuirQueues(), 0);
    // Removal matches by base name, so the other printers' queues must stay.
    EXPECT_TRUE(platform::FindPrintQueue("Korrind_ZID_Converter", ec));
    // With all QUIR queues gone the base name is free again, so this install gets no copy number
    // and restores the state from the start.
    EXPECT_EQ(AddKorrindNewPrintersX(0, 0), 1);
    EXPECT_TRUE(platform::FindPrintQueue("Korrind_QUIR_Converter", ec));
    EXPECT_EQ(CountQuirQueues(), 1);
}

TEST(PrinterSetup, FailedDriverStepFailsTheInstall)
{
    std::error_code ec;
    // All three printers use the scheme "dravo", so moving this one file away makes the backend
    // check fail for each of them.
    const std::string backend = platform::PrivatePrintServerFolder(ec) + "/bin/backend/dravo";
    ASSERT_EQ(::rename(backend.c_str(), (backend + ".away").c_str()), 0);
    // The same failure shows in two ways: the PostScript installers report it in a message box
    // (English for 0, Chinese for 1) and return 0, while the QUIR installer returns the bare -1.
    EXPECT_EQ(AddKorrindPrinters(0, 0), 0);
    EXPECT_EQ(AddKorrindPrintersX(0, 1), 0);
    EXPECT_EQ(AddKorrindNewPrintersX420(), -1);
    // The checks above are EXPECT, which go on after a failure, so the backend is put back for
    // later tests even when one of them fails.
    ASSERT_EQ(::rename((backend + ".away").c_str(), backend.c_str()), 0);
    // The ZID queue exists already, so a queue wrongly added would have been named (Copy2).
    EXPECT_FALSE(platform::FindPrintQueue("Korrind_ZID_Converter(Copy2)", ec));
    EXPECT_EQ(CountQuirQueues(), 1);
}

TEST(PrinterSetup, MissingQueueNamesTheStartCommand)
{
    std::error_code ec;
    std::string message;
    // 0 stands for a job that was not submitted; the message must then tell the user how to start
    // the server.
    EXPECT_EQ(platform::SubmitPrintJob("No_Such_Queue", "/dev/null", "x", ec, &message), 0);
    EXPECT_NE(message.find("scripts/print-server.sh start"), std::string::npos) << message;
}
