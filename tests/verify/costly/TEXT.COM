Notes for the next release

The tone must last four seconds; check it on a slow machine too.
Remember to update the size table in the README after every change,
and run the whole test suite before tagging.
