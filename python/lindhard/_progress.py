"""progress=True of the long calls: a tqdm bar on standard error, fed by
the library's own count of its work. tqdm is imported only when a bar is
asked for; without it, progress=True is an ImportError saying how to get it."""

import contextlib as _contextlib


@_contextlib.contextmanager
def shown(function, progress, description):
    """Yields None when progress is False, else show(done, total) updating a
    bar that is closed on leaving."""
    if not isinstance(progress, bool):
        raise TypeError(f"{function}: progress must be True or False, not {progress!r}")
    if not progress:
        yield None
        return
    try:
        from tqdm import tqdm
    except ImportError:
        raise ImportError(
            f"{function}: progress=True shows a bar through tqdm, which is not installed "
            "(pip install tqdm, or Debian's python3-tqdm)"
        ) from None
    bar = tqdm(total=None, desc=description, leave=False)

    def show(done, total):
        if bar.total != total:
            bar.total = total
        bar.update(done - bar.n)

    try:
        yield show
    finally:
        bar.close()
