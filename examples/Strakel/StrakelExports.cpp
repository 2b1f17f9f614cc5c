// The File menu's exports: the mesh (VRML, Inventor), the lines (PDF, text) and the stroke
// snapshots (PDF, TGA), each through a save dialog, with a box when nothing was written.
#include "StrakelApplication.h"

#include "lines/SoLineOutput.h"
#include "mesh/SoWingedEdgeOutput.h"
#include "strokes/SoLineOutputPdfVz.h"
#include "strokes/SoLineOutputTgaVz.h"

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

// Returns the chosen path, or an empty string when the dialog is cancelled or yields no selection;
// callers take an empty result as "write nothing". Null caption or object name become empty
// strings rather than being passed to Qt.
QString StrakelApplication::askSaveFileName(QWidget* parent, const char* objectName,
                                            const char* caption, const char* filter)
{
    // A dialog object of our own, so it can carry a name; saving asks before replacing a file.
    QFileDialog dialog(parent, caption ? caption : "", QString(), filter);
    // Qt names its dialogs "QFileDialog": a dialog without a name gets none.
    dialog.setObjectName(objectName ? objectName : "");
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // With the non-native option Qt builds the dialog from its own widgets instead of handing it
    // to the platform.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // exec() blocks in its own event loop until the user accepts or rejects.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    // Any-file mode normally gives one path; the empty-list guard still returns an empty string.
    return chosen.isEmpty() ? QString() : chosen.first();
}

// Returns true only when the node took the request (no longer armed) and reports a file written.
// Still armed gives the "no lines yet" box; taken but not written gives "Could not write"; every
// call site ignores the result.
bool StrakelApplication::checkWritten(const QString& fileName, bool armed, bool written)
{
    if (!armed && written)
        return true;
    const QString text = armed ? QString("Nothing was written to %1: there are no lines to "
                                         "save yet.").arg(fileName)
                               : QString("Could not write %1.").arg(fileName);
    QMessageBox::warning(this, "Error", text);
    return false;
}

// The output node writes during a render traversal: the request arms it and render() runs one
// frame. If it is still armed afterwards, the frame never used the request.
void StrakelApplication::writeWingedEdgeToVRMLFile()
{
    // A null parent makes the dialog top-level, with no object name and an empty caption.
    const QString name = askSaveFileName(nullptr, nullptr, nullptr, "VRML 2.0 Files (*.wrl)");
    if (name.isEmpty())
        return;
    meshOutput->filename = QFile::encodeName(name).constData();
    meshOutput->requestVrmlOutput();
    viewer->render();
    // Read before cancelRequest(), which disarms the node so a later frame cannot write the file
    // unasked.
    const bool armed = meshOutput->isArmed();
    meshOutput->cancelRequest();
    checkWritten(name, armed, meshOutput->written);
}

void StrakelApplication::writeWingedEdgeToIVFile()
{
    // Same sequence as the VRML export, with the Inventor request.
    const QString name = askSaveFileName(nullptr, nullptr, nullptr, "Inventor 2.1 Files (*.iv)");
    if (name.isEmpty())
        return;
    meshOutput->filename = QFile::encodeName(name).constData();
    meshOutput->requestInventorOutput();
    viewer->render();
    const bool armed = meshOutput->isArmed();
    meshOutput->cancelRequest();
    checkWritten(name, armed, meshOutput->written);
}

void StrakelApplication::writeLinesToASCIIFile()
{
    const QString name = askSaveFileName(this, "save ASCII file dialog",
                                         "Choose a TXT file to save vector graphic to ...",
                                         "*.txt");
    if (name.isEmpty())
        return;
    lineOutput->filename = QFile::encodeName(name).constData();
    // Hidden embedding is switched off before every text or PDF export.
    lineOutput->steganoMode = SoLineOutput::NO_STEGANO;
    lineOutput->requestTextOutput();
    viewer->render();
    // Here the flag is inverted: done still FALSE after the frame means the request was not
    // handled, and setting it TRUE disarms the node.
    const bool armed = !lineOutput->done;
    lineOutput->done = TRUE;
    checkWritten(name, armed, lineOutput->written);
}

void StrakelApplication::writeLinesToPDFFile()
{
    const QString name = askSaveFileName(this, "save PDF file dialog",
                                         "Choose a PDF file to save vector graphic to ...",
                                         "*.pdf");
    if (name.isEmpty())
        return;
    lineOutput->filename = QFile::encodeName(name).constData();
    lineOutput->steganoMode = SoLineOutput::NO_STEGANO;
    // The PDF line width is 0.4 of the setting, so a pdfLineWidth of 2.5 gives 1.0.
    lineOutput->lineWidth = float(pdfLineWidth * 0.4);
    lineOutput->requestPdfOutput();
    viewer->render();
    const bool armed = !lineOutput->done;
    lineOutput->done = TRUE;
    checkWritten(name, armed, lineOutput->written);
}

namespace {

// Arms a snapshot output with the file name (when it is not empty), renders, and returns whether
// the request was still waiting afterwards; the node is disarmed in any case.
bool writeSnapshot(SoLineOutputVz* output, SoQtExaminerViewer* viewer, const QString& name)
{
    output->fileName = QFile::encodeName(name).constData();
    // An empty encoded name leaves writeRequested false, so the frame writes nothing and armed
    // comes back false.
    if (output->fileName.getValue().getLength() > 0)
        output->writeRequested = true;
    viewer->render();
    const bool armed = output->writeRequested;
    // Always cleared, so a request the frame did not use cannot fire on a later frame.
    output->writeRequested = false;
    return armed;
}

} // namespace

void StrakelApplication::writeLinesToTgaFileVz()
{
    const QString name = askSaveFileName(this, "save Vz-TGA file dialog",
                                         "Choose a TGA file to save a snapshot to...", "*.tga");
    if (name.isEmpty())
        return;
    const bool armed = writeSnapshot(tgaSnapshot, viewer, name);
    checkWritten(name, armed, tgaSnapshot->written);
}

void StrakelApplication::writeLinesToPdfFileVz()
{
    const QString name = askSaveFileName(this, "save Vz-PDF file dialog",
                                         "Choose a PDF file to save a snapshot to...", "*.pdf");
    if (name.isEmpty())
        return;
    const bool armed = writeSnapshot(pdfSnapshot, viewer, name);
    checkWritten(name, armed, pdfSnapshot->written);
}
