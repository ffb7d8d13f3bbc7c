#pragma once
// The private folders (0700) that hold plain table files while a backup or an unzip runs, and the
// user's list of the folders made, through which a later start-up removes what a killed run left.
//
// The work folder is shared by every workstation, so anyone who may rename its entries could put a
// link where a folder's path led. A folder is therefore made in its parent's open handle and held
// open from its making to its removal: its files are reached through that handle (FilesPath),
// checks and deletes go through descriptors (fstat, openat, unlinkat), and the folder itself is
// removed from its parent only while the entry there is still the folder held (device and inode).
//
// The list never stops a backup or an unzip: when it cannot be used the folder is made and used
// anyway, and PrivateFolder::unlisted says that a later start will not remove it.
#include "Result.h"

#include <QString>
#include <memory>

namespace hv::backup {

// ".halvern-backup-XXXXXX" in the work folder, "HalvernRestore-XXXXXX" in the restore folder.
inline constexpr const char* kBackupFolderPattern = ".halvern-backup-XXXXXX";
inline constexpr const char* kUnzipFolderPattern = "HalvernRestore-XXXXXX";
// The marker file whose content names its folder.
inline constexpr const char* kFolderMarker = ".halvern-made";

// The open descriptors of a private folder (its parent's, its own, its lock file's); dropping the
// last reference closes them, which lets the lock go and removes nothing.
struct HeldFolder;

struct PrivateFolder {
    QString path;                       // canonical: as listed and as the marker names it
    std::shared_ptr<HeldFolder> held;   // the open folder and its lock, until RemovePrivateFolder
    QString unlisted;                   // when the list could not take the folder: the text that says so
};

// Makes a new folder of `pattern` in `parent` and uses it only when it is the new, empty folder
// made (a folder a neighbour put at its name is left, and another name is tried): it must show the
// owner that the file system shows for the lock file made in it and, where the file system shows
// entries as they were made (a local disk), be this user's with no group or other bits. Then takes
// its lock (a flock on its ".lock", whose text names the run: LockText.h; one that cannot be taken,
// on a share without a lock service, is said in the log and in a line of the lock file),
// remembers it in the list of made folders (when the list can be used) and writes
// the marker kFolderMarker. Table files come only after that, each made 0600 and new. Fails, saying
// why, where /proc/self/fd is missing or the folder cannot be written; a folder it made and cannot
// use is removed.
ResultOf<PrivateFolder> MakePrivateFolder(const QString& parent, const char* pattern);

// Removes the folder's files, then its marker, lets go of the lock, removes the lock file and
// then the folder, all through its handles. A file that cannot be deleted (or a subfolder, never
// ours) is left, and the folder stays marked for a later start-up; so does a folder that cannot be
// removed once emptied (it is marked again). `folder` is emptied.
void RemovePrivateFolder(PrivateFolder& folder);

// Where the files of a private folder are reached: through its held handle (a path that the kernel
// resolves through the open descriptor, whatever is renamed in its parent meanwhile); by `path`
// when nothing is held.
QString FilesPath(const QString& path, const std::shared_ptr<HeldFolder>& held);

// The list of the private folders this user's programs made, one canonical path a line, in the
// user's data folder (~/.local/share/halvern), changed under the lock file beside it ("<list>.lock",
// made new as a QLockFile makes it, flocked where it can be, its text naming the run: LockText.h).
// A lock whose program has surely ended is taken over, and so is one older than five minutes whose
// program is not known to run (a program that ended on another machine sharing the home), with or
// without a lock service; one that the lock service says is held, or any other, is waited for only
// briefly, and then the list is passed over.
QString MadeFoldersFile();

// Removes the remembered private folders whose program ended without removing them (a killed
// backup or unzip). Each listed path is walked from "/" one folder at a time without following a
// link, and its folder is removed only when it is a folder with a name of the two patterns exactly,
// of this user (or showing the owner its lock file shows, as a share that squashes users does),
// holding the marker with its own content and a lock file that no live process holds (all read
// through the folder's descriptor). A lock held by another is in use. Otherwise the lock file's text
// decides (JudgeLockText): a folder whose run has surely ended is removed (this machine, boot and
// pid namespace and no process with its pid and start time; an earlier boot of this machine; or a
// lock of this machine's run that this start has taken), one of a live process is left, and one
// that cannot be told from here (another machine, another pid namespace, a text that does not
// tell) is left and said once in the log, for that machine's own start to remove.
// Anything else is left as it is, whatever its name or age. Then the list is rewritten with only
// what a later start may still remove (without what lies past its first megabyte or is no path; a
// line may end in CR LF). The list is never read whole, and its lock is waited for only briefly.
// Answers how many folders were removed.
int RemoveLeftovers();

} // namespace hv::backup
