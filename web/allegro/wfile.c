/*
 *  Files on the web platform: a page has none. The library still looks
 *  for its configuration and its program's name at start-up; here every
 *  path it names is missing and no file opens, as on a disk without them.
 *
 *  These stand in for the C library's file system calls, so the program
 *  carries no file system of its own (the page's script links none).
 *  Standard output and error go to the page's console as before.
 */

#include <errno.h>

long __syscall_open(long path, long flags, ...);
long __syscall_stat64(long path, long buf);
long __syscall_readlink(long path, long buf, long bufsize);
long __syscall_unlink(long path);
long __syscall_getdents64(long fd, long dirp, long count);
long __syscall_dup(long fd);



/* __syscall_open, __syscall_stat64, __syscall_readlink, __syscall_unlink:
 *  No path names a file.
 */
long __syscall_open(long path, long flags, ...)
{
   (void)path;
   (void)flags;
   return -ENOENT;
}



long __syscall_stat64(long path, long buf)
{
   (void)path;
   (void)buf;
   return -ENOENT;
}



long __syscall_readlink(long path, long buf, long bufsize)
{
   (void)path;
   (void)buf;
   (void)bufsize;
   return -ENOENT;
}



long __syscall_unlink(long path)
{
   (void)path;
   return -ENOENT;
}



/* __syscall_getdents64, __syscall_dup:
 *  No descriptor is a directory's or can be copied: none but the standard
 *  ones is ever open.
 */
long __syscall_getdents64(long fd, long dirp, long count)
{
   (void)fd;
   (void)dirp;
   (void)count;
   return -EBADF;
}



long __syscall_dup(long fd)
{
   (void)fd;
   return -EBADF;
}
