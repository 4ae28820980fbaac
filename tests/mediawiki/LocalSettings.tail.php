
# The test's own settings, after those that install.php wrote. The prepared
# wiki is copied for every run, so its files are found beside this one.
$wgCacheDirectory = __DIR__ . '/cache';
$wgUploadDirectory = __DIR__ . '/images';
$wgServer = 'http://www.kelvara.com';
$wgScriptPath = '/wiki';
# Links as the wiki has always written them: index.php?title=NAME.
$wgArticlePath = '/wiki/index.php?title=$1';
$wgUsePathInfo = false;
$wgDefaultSkin = 'vector';
$wgEnableUploads = false;
# Jobs run only through runJobs.php, while the wiki is prepared.
$wgJobRunRate = 0;
$wgShowExceptionDetails = true;
# Debian keeps the bundled extensions in extensions-core.
$wgExtensionDirectory = "$IP/extensions-core";
wfLoadExtension( 'SyntaxHighlight_GeSHi' );
$wgPygmentizePath = '/usr/bin/pygmentize';
# APCu for the caches of each request, the parsed pages in the database.
$wgMainCacheType = CACHE_ACCEL;
$wgParserCacheType = CACHE_DB;
